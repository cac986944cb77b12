// Test fixtures for the carver: databases written with the androiddb kit, the
// record encoding SQLite uses (to find where a row's bytes still lie), and
// comparable forms of the carve records.
#ifndef ROWCARVE_TESTS_CARVE_FIXTURE_H
#define ROWCARVE_TESTS_CARVE_FIXTURE_H

#include "androiddb/Database.h"
#include "androiddb/Files.h"
#include "androiddb/Layouts.h"
#include "rowcarve/rowcarve.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace carvetest {

// One column value as SQLite stores it, and a row's values in table order.
using androiddb::Value;
inline Value null() { return {}; }
inline Value integer(int64_t v) { return Value(static_cast<long long>(v)); }
inline Value text(std::string s) { return Value(std::move(s)); }
inline Value blob(std::string s) { return Value::blob(std::move(s)); }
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

using androiddb::Fifo;
using androiddb::readFile;
using androiddb::writeFile;

// A temporary folder for the carver's databases.
class TempDir : public androiddb::TempFolder {
public:
    TempDir() : androiddb::TempFolder("rowcarve-test") {}
};

// A database made the way Android's providers make theirs (4096-byte
// pages unless told), with deleted rows left in place.
class Database : public androiddb::Database {
public:
    explicit Database(const std::string &path, int pageSize = 4096);
};

// The kit's layouts by the number of columns after _id the carver tests
// name them by: sms 16 (4.x), 18 (5.0+), 28 and 38 (Samsung); calls 23
// (4.0-4.3), 24-28 (4.x with vendor columns), 55 and 71 (Samsung logs).
androiddb::Layout smsLayout(int columnsAfterId);
androiddb::Layout callsLayout(int columnsAfterId);
// contacts2.db's 4.x `data` with its two indexes; the tables beside it
// (mimetypes with the fixed ids, raw_contacts).
std::string contactsDataSql(const std::string &table = "data");
std::string contactsOtherTablesSql();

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
