// Text helpers, the main-thread dispatcher and the carver entry points.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "internal.h"
#include "rowcarve/utf8text.h"

namespace dbsift {

// Tab, newline, every other byte below 0x20, and 0x7F are rejected; bytes from 0x80 up are left to
// isValidUtf8.
bool isCleanTextOrNull(const char *text) {
    if (!text) return true;
    for (const auto *p = reinterpret_cast<const unsigned char *>(text); *p; ++p)
        if (*p < 0x20 || *p == 0x7F) return false;
    return isValidUtf8(text);
}

// text must not be null (callers here check first); the empty text is valid. Each step advances by
// the length of the sequence at the current byte, and 0 marks a byte that starts none.
bool isValidUtf8(const char *text) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    const size_t size = std::strlen(text);
    for (size_t at = 0; at < size;) {
        const size_t length = rowcarve::validUtf8Length(bytes + at, size - at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::optional<std::string> utf8Text(const char *text) {
    if (!text || !isValidUtf8(text)) return std::nullopt;
    return std::string(text);
}

std::optional<std::string> repairedUtf8Text(const char *text) {
    if (!text) return std::nullopt;
    return rowcarve::repairedUtf8(reinterpret_cast<const unsigned char *>(text), std::strlen(text));
}

std::optional<Date> parseLocalDateTime(const char *text) {
    if (!text) return std::nullopt;
    int year, month, day, hour, minute, second, used = -1;
    // %n stores how many characters were read and the text must end there, so trailing characters
    // reject; "2021-03-04 05:06:07" reads six fields with used 19.
    if (std::sscanf(text, "%4d-%2d-%2d %2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second, &used) != 6 ||
        used < 0 || text[used] != '\0')
        return std::nullopt;
    // A day up to 31 passes in any month and mktime normalises it, so 2021-02-31 becomes
    // 2021-03-03.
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
    // -1 is also a valid time (one second before 1970 UTC), so errno tells a real failure apart.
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

bool forEachRow(sqlite3 *db, const std::vector<std::string> &sqls, const std::function<void(sqlite3_stmt *)> &take) {
    if (!db) return false;
    StatementKeeper statement;
    for (const auto &sql : sqls) {
        // The first text that prepares wins; one that prepares to no statement (only whitespace or
        // comments) counts as a failure.
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, statement.out(), nullptr) == SQLITE_OK && statement.get()) break;
        statement.release();
    }
    if (!statement.get()) return false;
    while (sqlite3_step(statement.get()) == SQLITE_ROW) take(statement.get());
    return true;
}

int64_t toInt64(const char *text) {
    // strtoll skips leading whitespace and stops at the first non-digit: "12abc" gives 12.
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
        // The dispatcher is copied under the lock and called outside it, so a task or dispatcher
        // that installs another one does not deadlock on the non-recursive mutex.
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
