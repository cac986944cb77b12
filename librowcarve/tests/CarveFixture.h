// Test fixtures for the carver: SQLite databases in Android's layouts, the
// record encoding SQLite uses (to find where a row's bytes still lie), and
// comparable forms of the carve records.
#ifndef ROWCARVE_TESTS_CARVE_FIXTURE_H
#define ROWCARVE_TESTS_CARVE_FIXTURE_H

#include "rowcarve/rowcarve.h"

#include <sqlite3.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace carvetest {

// One column value as SQLite stores it.
struct Value {
    enum class Kind { Null, Int, Text, Blob } kind = Kind::Null;
    int64_t integer = 0;
    std::string bytes;
};
inline Value null() { return {}; }
inline Value integer(int64_t v) { return {Value::Kind::Int, v, {}}; }
inline Value text(std::string s) { return {Value::Kind::Text, 0, std::move(s)}; }
inline Value blob(std::string s) { return {Value::Kind::Blob, 0, std::move(s)}; }
using Row = std::vector<Value>;

// SQLite's serial type of a value (file format 4: 0 and 1 as types 8, 9).
uint64_t serialTypeOf(const Value &value);
// The serial types of row followed by its values: the bytes a carver sees
// from the row's first carved column on.
std::string recordSegment(const Row &row);
// Offsets of every occurrence of needle in haystack.
std::vector<size_t> findAll(const std::string &haystack, const std::string &needle);

std::string readFile(const std::string &path);
void writeFile(const std::string &path, const std::string &bytes);

// A fresh directory removed with its contents at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A database made the way Android's providers make theirs, with deleted
// rows left in place (secure_delete off).
class Database {
public:
    explicit Database(const std::string &path, int pageSize = 4096);
    ~Database();
    void exec(const std::string &sql);
    // Inserts row into the named columns (a comma-separated list).
    void insert(const std::string &table, const std::string &columns, const Row &row);

private:
    sqlite3 *db_ = nullptr;
};

// Column lists and CREATE statements of the layouts the carver knows.
namespace layout {
extern const char *const kContactsData4;  // contacts2.db `data`, Android 4.x
extern const char *const kContactsDataColumns;
extern const char *const kContactsOtherTables;
extern const char *const kSms4;            // mmssms.db `sms`, 4.0-4.4 (17 columns)
extern const char *const kSms4Columns;
extern const char *const kSms5;            // fresh 5.0+ (19 columns)
extern const char *const kSms5Columns;
std::string samsungSms(int columnsAfterId);  // 4.x columns + Samsung's own
std::string samsungSmsColumns(int columnsAfterId);
std::string commonCalls(int columnsAfterId);  // 4.0-4.3 calls (+ vendor columns)
std::string commonCallsColumns(int columnsAfterId);
std::string samsungCalls(int columnsAfterId);  // Samsung logs layouts (55 or 71)
std::string samsungCallsColumns(int columnsAfterId);
}  // namespace layout

// Local time text of a millisecond date as the carver writes it (the tests
// run with TZ=UTC).
std::string dateText(int64_t millis);
std::string durationText(int64_t seconds);

// Comparable carve records; "<null>" stands for a null text.
struct Sms {
    std::string address, date, body;
    int type = 0;
    int lengthMismatch = 0;
    bool operator==(const Sms &) const = default;
};
struct Call {
    std::string number, date, duration, name, location;
    int type = 0;
    bool operator==(const Call &) const = default;
};
struct Contact {
    std::string name, kind3Text, phone, email;
    bool operator==(const Contact &) const = default;
};
void PrintTo(const Sms &sms, std::ostream *out);
void PrintTo(const Call &call, std::ostream *out);
void PrintTo(const Contact &contact, std::ostream *out);

std::string textOrNull(const char *text);

// Runs one entry point and returns its records (the call must succeed).
std::vector<Sms> carveSms(const std::string &path, double version, AndroidROM rom);
std::vector<Call> carveCalls(const std::string &path, double version, AndroidROM rom);
std::vector<Contact> carveContacts(const std::string &path, double version = 4.4);

}  // namespace carvetest

#endif
