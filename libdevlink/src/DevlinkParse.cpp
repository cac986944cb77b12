// Readers of adb's output texts.

#include "DevlinkParse.h"

#include "devlink/adb.h"

#include <cstring>

namespace devlink {

namespace {

constexpr std::string_view kListingHeader = "List of devices attached";
constexpr size_t kEmptyListingLength = 26;  // header, "\n\n"

// Searched by substring; push leaves out the last one ("not found" would
// also match the phone-gone texts, which are recognised earlier).
constexpr std::string_view kErrorPhrases[] = {
    "No such file or directory", "Not a directory", "opendir failed, Permission denied",
    "Permission denied",         "does not exist",  "not found",
};

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

bool ContainsPhrase(std::string_view output, size_t phraseCount) {
    for (size_t i = 0; i < phraseCount; ++i)
        if (Contains(output, kErrorPhrases[i])) return true;
    return false;
}

std::string_view FirstLine(std::string_view text) {
    size_t end = text.find_first_of("\r\n");
    return end == std::string_view::npos ? text : text.substr(0, end);
}

}  // namespace

bool IsDeviceNotFound(std::string_view output) {
    constexpr std::string_view classic = "error: device not found";
    if (output.substr(0, classic.size()) == classic) return true;
    // What adb 29 prints instead for some commands (uninstall) before it
    // waits for the phone; the task runner stops it when the phone stays away.
    // Only when nothing followed: a phone that came back lets adb go on.
    constexpr std::string_view waiting = "- waiting for device -";
    if (output.substr(0, waiting.size()) == waiting)
        return output.find_first_not_of(" \r\n", waiting.size()) == std::string_view::npos;
    constexpr std::string_view named = "error: device '";
    if (output.substr(0, named.size()) != named) return false;
    std::string_view line = FirstLine(output);
    constexpr std::string_view tail = "' not found";
    return line.size() >= named.size() + tail.size() &&
           line.substr(line.size() - tail.size()) == tail;
}

bool IsValidListing(std::string_view output) {
    return output.substr(0, kListingHeader.size()) == kListingHeader &&
           output.size() != kEmptyListingLength;
}

std::vector<ListedPhone> WalkListing(std::string_view output) {
    std::vector<ListedPhone> phones;
    size_t start = output.find('\n');  // skip the header
    while (start != std::string_view::npos) {
        ++start;
        size_t end = output.find('\n', start);
        std::string_view line =
            output.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end;
        if (!line.empty() && line.front() == '\r') break;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        size_t tab = line.find('\t');
        bool unauthorized, authorized;
        if (tab != std::string_view::npos) {
            // Judge the state word, so that a serial or an advice text that
            // happens to hold "device" does not turn an offline phone or one
            // without permissions into a record.
            std::string_view state = line.substr(tab + 1);
            unauthorized = Contains(state, "unauthorized");
            authorized = state.substr(0, 6) == "device";
        } else {
            unauthorized = Contains(line, "unauthorized");
            authorized = Contains(line, "device");
        }
        if (!unauthorized && !authorized) continue;
        std::string_view serial = tab == std::string_view::npos ? line : line.substr(0, tab);
        if (serial.size() > DEVLINK_INFO_TEXT_SIZE - 1) serial = serial.substr(0, DEVLINK_INFO_TEXT_SIZE - 1);
        phones.push_back({std::string(serial), !unauthorized});
    }
    return phones;
}

void CopyFirstLine(std::string_view text, char *field, size_t fieldSize) {
    if (field == nullptr || fieldSize == 0) return;
    std::string_view line = FirstLine(text);
    size_t length = line.size() < fieldSize - 1 ? line.size() : fieldSize - 1;
    std::memcpy(field, line.data(), length);
    std::memset(field + length, 0, fieldSize - length);
}

int ClassifyA(std::string_view output, bool fivePhrases) {
    if (IsDeviceNotFound(output)) return 0;
    if (ContainsPhrase(output, fivePhrases ? 5 : 6)) return Contains(output, "Permission denied") ? 2 : 1;
    return 0;
}

int ClassifyB(std::string_view output) {
    if (IsDeviceNotFound(output)) return 0;
    return ContainsPhrase(output, 6) ? 1 : 0;
}

int ClassifyC(std::string_view output) {
    if (IsDeviceNotFound(output)) return 0;
    if (ContainsPhrase(output, 6)) return Contains(output, "Permission denied") ? 2 : 1;
    return 1;
}

int InstallResult(std::string_view output) {
    if (Contains(output, "Success\r\n") || IsDeviceNotFound(output)) return 0;
    return ClassifyC(output);
}

int StartActivityResult(std::string_view output) {
    // am prints "Starting: Intent" before it finds out that the activity does
    // not exist ("Error type 3\nError: Activity class {...} does not exist.").
    return Contains(output, "Starting: Intent") && !Contains(output, "Error:") ? 0 : -1;
}

bool ParseTopActivity(std::string_view output, std::string &component) {
    size_t marker = output.find(" u0 ");
    if (marker == std::string_view::npos) return false;
    std::string_view rest = output.substr(marker + 4);
    size_t end = rest.find_first_of(" \r\n");
    component.assign(rest.substr(0, end));
    return true;
}

bool IdSaysRoot(std::string_view output) { return Contains(output, "uid=0(root)"); }

bool IsSafeQuotedPath(const char *path) {
    if (path == nullptr || *path == '\0') return false;
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(path); *c != 0; ++c) {
        if (*c < 0x20 || *c == 0x7f || *c == '"' || *c == '$' || *c == '`' || *c == '\\') return false;
    }
    return true;
}

bool IsSafeBarePath(const char *path) {
    if (path == nullptr || *path == '\0') return false;
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(path); *c != 0; ++c) {
        bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                     std::strchr("/._-+,:@%=", *c) != nullptr || *c >= 0x80;
        if (!plain) return false;
    }
    return true;
}

bool IsSafeHostPath(const char *path) {
    return path != nullptr && *path != '\0' && std::strchr(path, '"') == nullptr;
}

}  // namespace devlink
