// Text helpers, the main-thread dispatcher and the carver entry points.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "internal.h"

namespace dbsift {

namespace {

// Length of the valid UTF-8 sequence at p (1 to 4), or 0 when the bytes
// there are not one (overlong forms, surrogates and values past U+10FFFF
// included). The text ends at a zero byte, which is never a continuation.
size_t validUtf8Length(const unsigned char *p) {
    const unsigned char c = *p;
    if (c < 0x80) return 1;
    size_t extra;
    uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) { extra = 1; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { extra = 2; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { extra = 3; cp = c & 0x07; }
    else return 0;
    for (size_t i = 1; i <= extra; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return extra + 1;
}

}  // namespace

bool isCleanTextOrNull(const char *text) {
    if (!text) return true;
    for (const auto *p = reinterpret_cast<const unsigned char *>(text); *p; ++p)
        if (*p < 0x20 || *p == 0x7F) return false;
    return isValidUtf8(text);
}

bool isValidUtf8(const char *text) {
    for (const auto *p = reinterpret_cast<const unsigned char *>(text); *p;) {
        const size_t length = validUtf8Length(p);
        if (length == 0) return false;
        p += length;
    }
    return true;
}

std::optional<std::string> utf8Text(const char *text) {
    if (!text || !isValidUtf8(text)) return std::nullopt;
    return std::string(text);
}

std::optional<std::string> repairedUtf8Text(const char *text) {
    if (!text) return std::nullopt;
    std::string out;
    for (const auto *p = reinterpret_cast<const unsigned char *>(text); *p;) {
        const size_t length = validUtf8Length(p);
        if (length == 0) {
            out += "\xEF\xBF\xBD";  // U+FFFD for the one byte that starts no sequence
            ++p;
            continue;
        }
        out.append(reinterpret_cast<const char *>(p), length);
        p += length;
    }
    return out;
}

std::optional<Date> parseLocalDateTime(const char *text) {
    if (!text) return std::nullopt;
    int year, month, day, hour, minute, second, used = -1;
    if (std::sscanf(text, "%4d-%2d-%2d %2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second, &used) != 6 ||
        used < 0 || text[used] != '\0')
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    errno = 0;
    std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1) && errno != 0) return std::nullopt;
    return Date(std::chrono::seconds(t));
}

bool isExistingFile(const std::string &path) {
    std::error_code error;
    return !path.empty() && std::filesystem::exists(path, error) && !std::filesystem::is_directory(path, error);
}

const char *columnValue(int count, char **values, char **columns, const char *name) {
    for (int i = 0; i < count; ++i)
        if (values[i] && std::strcmp(columns[i], name) == 0) return values[i];
    return nullptr;
}

int64_t toInt64(const char *text) {
    return text ? std::strtoll(text, nullptr, 10) : 0;
}

namespace {
std::mutex dispatcherLock;
MainThreadDispatcher &installedDispatcher() {
    static MainThreadDispatcher dispatcher;
    return dispatcher;
}

}  // namespace

void setMainThreadDispatcher(MainThreadDispatcher dispatcher) {
    std::lock_guard guard(dispatcherLock);
    installedDispatcher() = std::move(dispatcher);
}

void dispatchToInstalledMain(MainThreadTask task) {
    MainThreadDispatcher dispatcher;
    {
        std::lock_guard guard(dispatcherLock);
        dispatcher = installedDispatcher();
    }
    if (dispatcher)
        dispatcher(std::move(task));
    else
        task();
}

const CarverFunctions &rowcarveFunctions() {
    static const CarverFunctions functions = {searchContactDeleteData,     freeContactAnalysisData,
                                              searchCallHistoryDeleteData, freeCallHistoryAnalysisData,
                                              searchSmsDeleteData,         freeSmsAnalysisData,
                                              TableCarver{}};
    return functions;
}

}  // namespace dbsift
