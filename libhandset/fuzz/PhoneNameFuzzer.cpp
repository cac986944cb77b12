// Phone paths announced by the scanner become local file names: whatever
// the path, the name must stay inside the destination folder, and the kind
// lookup must answer one of its values.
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
    int type = AnFindTypeOfName(name.c_str());
    if (type != 0 && type != 1 && type != 2 && type != 4 && type != 8)
        abort();
    if (name.find('.') == std::string::npos && type != 0)
        abort();
    return 0;
}
