// Helpers shared by the analyses; not exported.
#ifndef DBSIFT_INTERNAL_H
#define DBSIFT_INTERNAL_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dbsift/analysisBridge.h"

namespace dbsift {

// The SQL texts of the "analysisSql" resource under "<section>.<key>";
// empty when the resource or the key is missing.
std::vector<std::string> sqlTexts(const std::string &section, const std::string &key);
// Where the resource is read from (for diagnostics).
std::string sqlResourcePath();

// librowcarve's entry points.
const CarverFunctions &rowcarveFunctions();

bool isValidUtf8(const char *text);
// true for a null text, or a valid UTF-8 one without control characters:
// what a carved number, address or date must be when the record was read
// at the right place.
bool isCleanTextOrNull(const char *text);
// text when it is valid UTF-8, else nullopt.
std::optional<std::string> utf8Text(const char *text);
// text with every byte that starts no valid UTF-8 sequence replaced by
// U+FFFD (carved texts keep what is readable); nullopt for a null text.
std::optional<std::string> repairedUtf8Text(const char *text);
// "yyyy-MM-dd HH:mm:ss" in the local time zone; nullopt when it does not
// parse.
std::optional<Date> parseLocalDateTime(const char *text);
// A date stored in milliseconds since 1970, to the second.
inline Date dateOfMilliseconds(int64_t milliseconds) {
    return std::chrono::floor<std::chrono::seconds>(
        std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(milliseconds)));
}
// The first non-NULL value of the named column in a row callback's row,
// or nullptr.
const char *columnValue(int count, char **values, char **columns, const char *name);
// Steps through the rows of the first of sqls that prepares on db, handing
// each row to take; false when none prepares.
bool forEachRow(sqlite3 *db, const std::vector<std::string> &sqls, const std::function<void(sqlite3_stmt *)> &take);
// A result column's text, or nullptr for NULL.
inline const char *columnText(sqlite3_stmt *statement, int column) {
    return reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
}
// Leading decimal integer as strtoll reads it (0 when none).
int64_t toInt64(const char *text);
// True when path names an existing file (not a folder).
bool isExistingFile(const std::string &path);
// Queues task on the main thread through the installed dispatcher (the
// calling thread runs it when none is installed).
void dispatchToInstalledMain(MainThreadTask task);

}  // namespace dbsift

#endif
