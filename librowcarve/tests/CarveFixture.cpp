/*
 * Builds the bytes SQLite stores for a row, so tests can find where a carved value sits in a file;
 * creates test databases and their schemas; and turns the C carve results into vectors of strings.
 * The carve wrappers check each call's status, copy every record's texts and then free the whole
 * result array, so no pointer from the library outlives the call.
 */
#include "CarveFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace carvetest {

// Text is 13 + 2n and blob 12 + 2n for n bytes; an integer gets the narrowest width that holds it,
// with 0 and 1 as types 8 and 9 carrying no body bytes, so 200 misses the one-byte range and gets
// type 2.
uint64_t serialTypeOf(const Value &value) {
    switch (value.kind) {
    case Value::Kind::Null: return 0;
    case Value::Kind::Text: return 13 + 2 * value.bytes.size();
    case Value::Kind::Blob: return 12 + 2 * value.bytes.size();
    case Value::Kind::Integer: break;
    case Value::Kind::Real: return 7;
    }
    const int64_t v = value.integer;
    if (v == 0) return 8;
    if (v == 1) return 9;
    if (v >= -128 && v <= 127) return 1;
    if (v >= -32768 && v <= 32767) return 2;
    if (v >= -8388608 && v <= 8388607) return 3;
    if (v >= INT32_MIN && v <= INT32_MAX) return 4;
    // Type 5 is six bytes wide, hence the signed range of 2^47.
    if (v >= -(int64_t{1} << 47) && v < (int64_t{1} << 47)) return 5;
    return 6;
}

namespace {

// Groups of seven bits are written most significant first, each byte but the last with its high
// bit set: 300 gives the groups 2 and 44, so the bytes 0x82 0x2C.
std::string varint(uint64_t v) {
    // SQLite's varint for values below 2^56 (all the tests use).
    std::string out;
    do {
        out.insert(out.begin(), static_cast<char>(v & 0x7F));
        v >>= 7;
    } while (v != 0);
    for (size_t i = 0; i + 1 < out.size(); ++i) out[i] = static_cast<char>(out[i] | 0x80);
    return out;
}

std::string valueBytes(const Value &value) {
    if (value.kind == Value::Kind::Text || value.kind == Value::Kind::Blob) return value.bytes;
    if (value.kind == Value::Kind::Null) return {};
    if (value.kind == Value::Kind::Real) {
        uint64_t bits = 0;
        std::memcpy(&bits, &value.real, sizeof bits);
        std::string out;
        // A real is its IEEE bit pattern, most significant byte first.
        for (int i = 7; i >= 0; --i) out += static_cast<char>((bits >> (8 * i)) & 0xFF);
        return out;
    }
    // Body bytes indexed by serial type; types 8 and 9 have none, and index 7 is never reached
    // since reals return above.
    static const int kSizes[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
    const int size = kSizes[serialTypeOf(value)];
    std::string out;
    // Only the low bytes are kept, most significant first, so -1 as type 1 becomes the single byte
    // 0xFF.
    for (int i = size - 1; i >= 0; --i) out += static_cast<char>((static_cast<uint64_t>(value.integer) >> (8 * i)) & 0xFF);
    return out;
}

}  // namespace

// The serial types and then the bodies, without the header-length varint, so it matches a stored
// record from its first type onward.
std::string recordSegment(const Row &row) {
    std::string types, body;
    for (const Value &v : row) {
        types += varint(serialTypeOf(v));
        body += valueBytes(v);
    }
    return types + body;
}

// All type varints come first, then the bodies of the columns before this one: for (5, "ab") the
// types 1 and 17 take two bytes, 5 takes one, so column 1 starts at 3.
size_t valueOffsetInSegment(const Row &row, size_t column) {
    size_t offset = 0;
    for (const Value &v : row) offset += varint(serialTypeOf(v)).size();
    for (size_t k = 0; k < column; ++k) offset += valueBytes(row[k]).size();
    return offset;
}

std::vector<size_t> findAll(const std::string &haystack, const std::string &needle) {
    std::vector<size_t> offsets;
    // Each search restarts one byte past the last hit, so overlapping occurrences are all found.
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1))
        offsets.push_back(at);
    return offsets;
}

namespace {
androiddb::Settings carveSettings(int pageSize) {
    androiddb::Settings settings;
    settings.pageSize = pageSize;
    settings.fastWrites = true;  // the file content is the same, only faster
    return settings;
}
}  // namespace

Database::Database(const std::string &path, int pageSize) : androiddb::Database(path, carveSettings(pageSize)) {}

// Counts 16 and 18 pick fixed layouts; any other count keeps that many leading columns of the
// vendor layout.
androiddb::Layout smsLayout(int columnsAfterId) {
    if (columnsAfterId == 16) return androiddb::sms::sms40();
    if (columnsAfterId == 18) return androiddb::sms::sms50();
    return androiddb::sms::samsungSms().firstColumns(static_cast<size_t>(columnsAfterId));
}

// Counts 23, 55 and 71 pick fixed layouts; any other count hands the columns beyond 23 to
// calls40Vendor.
androiddb::Layout callsLayout(int columnsAfterId) {
    if (columnsAfterId == 23) return androiddb::calls::calls40();
    if (columnsAfterId == 55) return androiddb::calls::samsungLogsS4();
    if (columnsAfterId == 71) return androiddb::calls::samsungLogsS5();
    return androiddb::calls::calls40Vendor(columnsAfterId - 23);
}

// The two index names are built from the table name.
std::string contactsDataSql(const std::string &table) {
    return androiddb::contacts::data40().createSql(table) + "CREATE INDEX " + table + "_raw_contact_id ON " + table +
           " (raw_contact_id);CREATE INDEX " + table + "_mimetype_data1_index ON " + table + " (mimetype_id,data1);";
}

std::string contactsOtherTablesSql() {
    return androiddb::contacts::mimetypes().createSql() + "CREATE UNIQUE INDEX mime_type ON mimetypes (mimetype);" +
           androiddb::contacts::fixedMimetypesSql() + androiddb::contacts::rawContacts44().createSql();
}

// Milliseconds are cut to whole seconds and shown in UTC, so 1500 gives "1970-01-01 00:00:01".
std::string dateText(int64_t millis) {
    const time_t seconds = static_cast<time_t>(millis / 1000);
    struct tm utc {};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
    return text;
}

// Hours do not wrap at 24: 3725 gives "01:02:05".
std::string durationText(int64_t seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds % 3600 / 60), static_cast<int>(seconds % 60));
    return text;
}

// "<null>" keeps a null pointer apart from an empty text in expectations.
std::string textOrNull(const char *text) { return text ? std::string(text) : std::string("<null>"); }

void PrintTo(const Sms &s, std::ostream *out) {
    *out << "{" << s.address << " | " << s.date << " | " << s.body.substr(0, 60) << (s.body.size() > 60 ? "..." : "")
         << " (" << s.body.size() << ") | type " << s.type << " | mismatch " << s.lengthMismatch << "}";
}
void PrintTo(const Call &c, std::ostream *out) {
    *out << "{" << c.number << " | " << c.date << " | " << c.duration << " | " << c.name << " | " << c.location
         << " | type " << c.type << "}";
}
void PrintTo(const Contact &c, std::ostream *out) {
    *out << "{name " << c.name << " | kind3 " << c.kind3Text << " | phone " << c.phone << " | email " << c.email << "}";
}

std::vector<Sms> carveSms(const std::string &path, double version, AndroidROM rom) {
    SmsInfo *records = nullptr;
    int count = 0;
    EXPECT_EQ(0, searchSmsDeleteData(version, rom, path.c_str(), &records, &count));
    std::vector<Sms> out;
    for (int i = 0; i < count; ++i) {
        // The SMS carve here is expected never to fill in a name.
        EXPECT_EQ(nullptr, records[i].name);
        out.push_back({textOrNull(records[i].address), textOrNull(records[i].date), textOrNull(records[i].body),
                       records[i].type, records[i].lengthMismatch});
    }
    freeSmsAnalysisData(records, count);
    return out;
}

std::vector<Call> carveCalls(const std::string &path, double version, AndroidROM rom) {
    CallHistoryInfo *records = nullptr;
    int count = 0;
    EXPECT_EQ(0, searchCallHistoryDeleteData(version, rom, path.c_str(), &records, &count));
    std::vector<Call> out;
    for (int i = 0; i < count; ++i)
        out.push_back({textOrNull(records[i].number), textOrNull(records[i].date), textOrNull(records[i].duration),
                       textOrNull(records[i].name), textOrNull(records[i].location), records[i].type});
    freeCallHistoryAnalysisData(records, count);
    return out;
}

std::vector<Contact> carveContacts(const std::string &path, double version) {
    ContactInfo *records = nullptr;
    int count = 0;
    // Contacts are always carved with ROM_OTHER, whatever the ROM of the file.
    EXPECT_EQ(0, searchContactDeleteData(version, ROM_OTHER, path.c_str(), &records, &count));
    std::vector<Contact> out;
    for (int i = 0; i < count; ++i)
        out.push_back({textOrNull(records[i].name), textOrNull(records[i].kind3Text), textOrNull(records[i].phone),
                       textOrNull(records[i].email)});
    freeContactAnalysisData(records, count);
    return out;
}

}  // namespace carvetest
