// Phone paths announced by the scanner become local file names: whatever
// the path, the name must stay inside the destination folder, the kind
// lookup must answer one of its values, and a path judged inside the
// scanner's folder must not climb out of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "PathRules.h"
#include "handset/AnRecover.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string path(reinterpret_cast<const char *>(data), size);
    path = path.c_str(); /* the notification's text ends at its first NUL */
    std::string name = handset::LocalNameOfPhonePath(path);
    if (!name.empty()) {
        if (name.find('/') != std::string::npos || name == "." || name == "..")
            abort();
    }
    /* A path judged inside the scanner's folder may be erased there: it
     * must never climb out of it. */
    if (handset::IsLexicallyInside(path, "/data/local/tmp/sv_recover.1") &&
        (path.find("/../") != std::string::npos || path.size() < 3 || path.compare(path.size() - 3, 3, "/..") == 0))
        abort();
    int type = AnFindTypeOfName(name.c_str());
    if (type != 0 && type != 1 && type != 2 && type != 4 && type != 8)
        abort();
    if (name.find('.') == std::string::npos && type != 0)
        abort();
    return 0;
}
