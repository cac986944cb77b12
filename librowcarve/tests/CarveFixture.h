// Test fixtures for the carver: SQLite databases in Android's layouts, the
// record encoding SQLite uses (to find where a row's bytes still lie), and
// comparable forms of the carve records.
#ifndef ROWCARVE_TESTS_CARVE_FIXTURE_H
#define ROWCARVE_TESTS_CARVE_FIXTURE_H

#include "rowcarve/rowcarve.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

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
// Where the value of column `column` starts within recordSegment(row).
size_t valueOffsetInSegment(const Row &row, size_t column);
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

// A FIFO that a reader must refuse without waiting for a writer. Should a
// reader still wait in open() after ten seconds, the FIFO is opened for
// writing and closed, which lets it go on: the test then fails on
// readerWaited() instead of hanging.
class Fifo {
public:
    explicit Fifo(std::string path);
    ~Fifo();
    const std::string &path() const { return path_; }
    bool readerWaited() const { return readerWaited_; }

private:
    std::string path_;
    std::mutex lock_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::atomic<bool> readerWaited_{false};
    std::thread watcher_;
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

// Compares two record lists in order and reports the sizes and the first
// place where they differ (whole lists are too long to print).
template <typename Record>
testing::AssertionResult sameRecords(const std::vector<Record> &expected, const std::vector<Record> &actual) {
    for (size_t i = 0; i < expected.size() && i < actual.size(); ++i) {
        if (expected[i] == actual[i]) continue;
        return testing::AssertionFailure() << "record " << i << " of " << expected.size() << " expected / "
                                           << actual.size() << " carved differs:\n  expected "
                                           << testing::PrintToString(expected[i]) << "\n  carved   "
                                           << testing::PrintToString(actual[i]);
    }
    if (expected.size() != actual.size()) {
        const auto &longer = expected.size() > actual.size() ? expected : actual;
        return testing::AssertionFailure() << expected.size() << " records expected, " << actual.size()
                                           << " carved; first extra one ("
                                           << (expected.size() > actual.size() ? "missing" : "unexpected") << "): "
                                           << testing::PrintToString(longer[std::min(expected.size(), actual.size())]);
    }
    return testing::AssertionSuccess();
}

// Runs one entry point and returns its records (the call must succeed).
std::vector<Sms> carveSms(const std::string &path, double version, AndroidROM rom);
std::vector<Call> carveCalls(const std::string &path, double version, AndroidROM rom);
std::vector<Contact> carveContacts(const std::string &path, double version = 4.4);

}  // namespace carvetest

#endif
