/*
 * Classifies a file name by the text from its last dot against a fixed extension table; an
 * unmatched extension counts as a document, and a null or dotless name gives 0.
 */
#include <cstring>

#include "handset/AnRecover.h"

namespace {

struct ExtensionKind {
    const char *extension;
    FindType type;
};

/* Compared exactly: ".JPG" is not ".jpg" and falls to document. */
const ExtensionKind kKinds[] = {
    {".jpg", FIND_TYPE_IMAGE}, {".png", FIND_TYPE_IMAGE}, {".bmp", FIND_TYPE_IMAGE},
    {".mp3", FIND_TYPE_AUDIO}, {".ogg", FIND_TYPE_AUDIO}, {".flac", FIND_TYPE_AUDIO},
    {".mov", FIND_TYPE_VIDEO}, {".mp4", FIND_TYPE_VIDEO}, {".mpg", FIND_TYPE_VIDEO},
    {".3gp", FIND_TYPE_VIDEO},
};

} // namespace

extern "C" HANDSET_API int AnFindTypeOfName(const char *name)
{
    if (!name)
        return 0;
    // The last dot wins: "a.tar.mp3" is checked as ".mp3", and "x.d/readme" as ".d/readme", which
    // is a document.
    const char *dot = strrchr(name, '.');
    if (!dot)
        return 0;
    for (const ExtensionKind &kind : kKinds)
        if (strcmp(dot, kind.extension) == 0)
            return kind.type;
    return FIND_TYPE_DOCUMENT;
}
