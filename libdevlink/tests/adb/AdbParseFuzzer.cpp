// libFuzzer target: adb's output texts as the phone and adb could print them,
// through every reader, and command lines through the splitting rule.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "DevlinkInternal.h"
#include "DevlinkParse.h"
#include "devlink/adb.h"

using namespace devlink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    std::string_view view(text);

    if (IsValidListing(view)) {
        for (const ListedPhone &phone : WalkListing(view))
            if (phone.serial.size() > DEVLINK_INFO_TEXT_SIZE - 1) std::abort();
    }
    char field[DEVLINK_INFO_TEXT_SIZE];
    CopyFirstLine(view, field, sizeof field);
    if (field[sizeof field - 1] != '\0') std::abort();

    (void)IsDeviceNotFound(view);
    (void)ClassifyA(view, true);
    (void)ClassifyA(view, false);
    (void)ClassifyB(view);
    (void)ClassifyC(view);
    (void)InstallResult(view);
    (void)StartActivityResult(view);
    (void)IdSaysRoot(view);
    std::string component;
    if (ParseTopActivity(view, component) && component.find_first_of(" \r\n") != std::string::npos) std::abort();

    // The splitting rule reads a NUL-terminated line.
    std::vector<std::string> arguments = SplitCommandLine(text.c_str());
    if (arguments.size() > 255) std::abort();
    for (const std::string &argument : arguments)
        if (argument.empty() || argument.find('"') != std::string::npos) std::abort();

    char small[8];
    CopyToBuffer(text, small, sizeof small);
    if (std::strlen(small) > sizeof small - 1) std::abort();
    return 0;
}
