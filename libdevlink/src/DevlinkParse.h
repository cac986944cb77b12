#ifndef DEVLINK_PARSE_H
#define DEVLINK_PARSE_H

// Readers of the texts adb prints: the phone listing, the answers of the
// file and package commands, the focused activity. Pure functions, kept
// apart from the commands that run adb.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace devlink {

// "error: device not found" (classic adb), "error: device 'SERIAL' not
// found" (adb 29) or "- waiting for device -" (adb 29 for a phone it no
// longer knows, when the wait was given up) at the beginning of the output.
bool IsDeviceNotFound(std::string_view output);

// Output of " devices": begins with the header and is not the bare header
// with one empty line (26 characters, printed when no phone is attached).
bool IsValidListing(std::string_view output);

struct ListedPhone {
    std::string serial;  // text before the first tab, at most 31 characters
    bool authorized;     // state "device"; false for "unauthorized"
};

// The phones of a valid listing in order; offline phones, phones without
// permissions and other states are left out. Stops at a line that begins
// with a carriage return.
std::vector<ListedPhone> WalkListing(std::string_view output);

// Fills a fixed text field with the first line of `text`, cut to fit, the
// rest of the field zeroed.
void CopyFirstLine(std::string_view text, char *field, size_t fieldSize);

// Result classifications of the file and package commands.
//   A (push: fivePhrases true; pull, make directory: false)
//   B (rename, remove)
//   C (install without success, uninstall)
int ClassifyA(std::string_view output, bool fivePhrases);
int ClassifyB(std::string_view output);
int ClassifyC(std::string_view output);
int InstallResult(std::string_view output);
int StartActivityResult(std::string_view output);

// The component after " u0 " up to the next blank or line end; false when
// there is none.
bool ParseTopActivity(std::string_view output, std::string &component);

// Whether " shell id" answered as root.
bool IdSaysRoot(std::string_view output);

// Phone paths placed into shell lines that a root shell runs. Quoted: the
// path goes inside double quotes, where the shell still expands '$', '`'
// and '\'. Bare: the path stands alone, so only plain path characters
// (and any non-ASCII byte of a UTF-8 name) are accepted.
bool IsSafeQuotedPath(const char *path);
bool IsSafeBarePath(const char *path);

// A host path placed inside double quotes of an adb command line: a quote
// would split it into different arguments.
bool IsSafeHostPath(const char *path);

}  // namespace devlink

#endif
