#include "CarveFixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace carvetest {

uint64_t serialTypeOf(const Value &value) {
    switch (value.kind) {
    case Value::Kind::Null: return 0;
    case Value::Kind::Text: return 13 + 2 * value.bytes.size();
    case Value::Kind::Blob: return 12 + 2 * value.bytes.size();
    case Value::Kind::Int: break;
    }
    const int64_t v = value.integer;
    if (v == 0) return 8;
    if (v == 1) return 9;
    if (v >= -128 && v <= 127) return 1;
    if (v >= -32768 && v <= 32767) return 2;
    if (v >= -8388608 && v <= 8388607) return 3;
    if (v >= INT32_MIN && v <= INT32_MAX) return 4;
    if (v >= -(int64_t{1} << 47) && v < (int64_t{1} << 47)) return 5;
    return 6;
}

namespace {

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
    static const int kSizes[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
    const int size = kSizes[serialTypeOf(value)];
    std::string out;
    for (int i = size - 1; i >= 0; --i) out += static_cast<char>((static_cast<uint64_t>(value.integer) >> (8 * i)) & 0xFF);
    return out;
}

}  // namespace

std::string recordSegment(const Row &row) {
    std::string types, body;
    for (const Value &v : row) {
        types += varint(serialTypeOf(v));
        body += valueBytes(v);
    }
    return types + body;
}

size_t valueOffsetInSegment(const Row &row, size_t column) {
    size_t offset = 0;
    for (const Value &v : row) offset += varint(serialTypeOf(v)).size();
    for (size_t k = 0; k < column; ++k) offset += valueBytes(row[k]).size();
    return offset;
}

std::vector<size_t> findAll(const std::string &haystack, const std::string &needle) {
    std::vector<size_t> offsets;
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1))
        offsets.push_back(at);
    return offsets;
}

std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

void writeFile(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "rowcarve-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

Fifo::Fifo(std::string path) : path_(std::move(path)) {
    if (mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    watcher_ = std::thread([this] {
        std::unique_lock<std::mutex> lock(lock_);
        while (!stop_.wait_for(lock, std::chrono::seconds(10), [this] { return stopping_; })) {
            // Succeeds only while a reader has the FIFO open.
            const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) continue;
            readerWaited_ = true;
            close(fd);
        }
    });
}

Fifo::~Fifo() {
    {
        std::lock_guard<std::mutex> lock(lock_);
        stopping_ = true;
    }
    stop_.notify_all();
    watcher_.join();
    std::remove(path_.c_str());
}

Database::Database(const std::string &path, int pageSize) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("cannot open " + path);
    exec("PRAGMA page_size=" + std::to_string(pageSize));
    exec("PRAGMA secure_delete=OFF");
    exec("PRAGMA synchronous=OFF");  // the file content is the same, only faster
}

Database::~Database() { sqlite3_close(db_); }

void Database::exec(const std::string &sql) {
    char *error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "?";
        sqlite3_free(error);
        throw std::runtime_error(message + " in " + sql);
    }
}

void Database::insert(const std::string &table, const std::string &columns, const Row &row) {
    std::string sql = "INSERT INTO " + table + " (" + columns + ") VALUES (";
    for (size_t i = 0; i < row.size(); ++i) sql += i ? ",?" : "?";
    sql += ")";
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in " + sql);
    for (size_t i = 0; i < row.size(); ++i) {
        const Value &v = row[i];
        const int at = static_cast<int>(i) + 1;
        switch (v.kind) {
        case Value::Kind::Null: sqlite3_bind_null(statement, at); break;
        case Value::Kind::Int: sqlite3_bind_int64(statement, at, v.integer); break;
        case Value::Kind::Text:
            sqlite3_bind_text(statement, at, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT);
            break;
        case Value::Kind::Blob:
            sqlite3_bind_blob(statement, at, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT);
            break;
        }
    }
    const int rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in " + sql);
}

namespace layout {

const char *const kContactsData4 =
    "CREATE TABLE data (_id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "package_id INTEGER REFERENCES package(_id),"
    "mimetype_id INTEGER REFERENCES mimetype(_id) NOT NULL,"
    "raw_contact_id INTEGER REFERENCES raw_contacts(_id) NOT NULL,"
    "is_read_only INTEGER NOT NULL DEFAULT 0,"
    "is_primary INTEGER NOT NULL DEFAULT 0,"
    "is_super_primary INTEGER NOT NULL DEFAULT 0,"
    "data_version INTEGER NOT NULL DEFAULT 0,"
    "data1 TEXT,data2 TEXT,data3 TEXT,data4 TEXT,data5 TEXT,data6 TEXT,data7 TEXT,data8 TEXT,"
    "data9 TEXT,data10 TEXT,data11 TEXT,data12 TEXT,data13 TEXT,data14 TEXT,data15 TEXT,"
    "data_sync1 TEXT,data_sync2 TEXT,data_sync3 TEXT,data_sync4 TEXT);"
    "CREATE INDEX data_raw_contact_id ON data (raw_contact_id);"
    "CREATE INDEX data_mimetype_data1_index ON data (mimetype_id,data1);";
const char *const kContactsDataColumns =
    "package_id,mimetype_id,raw_contact_id,is_read_only,is_primary,is_super_primary,data_version,"
    "data1,data2,data3,data4,data5,data6,data7,data8,data9,data10,data11,data12,data13,data14,data15,"
    "data_sync1,data_sync2,data_sync3,data_sync4";
const char *const kContactsOtherTables =
    "CREATE TABLE mimetypes (_id INTEGER PRIMARY KEY AUTOINCREMENT,mimetype TEXT NOT NULL);"
    "CREATE UNIQUE INDEX mime_type ON mimetypes (mimetype);"
    "INSERT INTO mimetypes (mimetype) VALUES ('vnd.android.cursor.item/email_v2'),"
    "('vnd.android.cursor.item/im'),('vnd.android.cursor.item/nickname'),"
    "('vnd.android.cursor.item/organization'),('vnd.android.cursor.item/phone_v2'),"
    "('vnd.android.cursor.item/sip_address'),('vnd.android.cursor.item/name'),"
    "('vnd.android.cursor.item/postal-address_v2');"
    "CREATE TABLE raw_contacts (_id INTEGER PRIMARY KEY AUTOINCREMENT,account_id INTEGER,"
    "sourceid TEXT,raw_contact_is_read_only INTEGER NOT NULL DEFAULT 0,version INTEGER NOT NULL DEFAULT 1,"
    "dirty INTEGER NOT NULL DEFAULT 0,deleted INTEGER NOT NULL DEFAULT 0,contact_id INTEGER,"
    "display_name TEXT,display_name_alt TEXT,display_name_source INTEGER NOT NULL DEFAULT 0);";

const char *const kSms4 =
    "CREATE TABLE sms (_id INTEGER PRIMARY KEY,thread_id INTEGER,address TEXT,person INTEGER,"
    "date INTEGER,date_sent INTEGER DEFAULT 0,protocol INTEGER,read INTEGER DEFAULT 0,"
    "status INTEGER DEFAULT -1,type INTEGER,reply_path_present INTEGER,subject TEXT,body TEXT,"
    "service_center TEXT,locked INTEGER DEFAULT 0,error_code INTEGER DEFAULT 0,seen INTEGER DEFAULT 0);";
const char *const kSms4Columns =
    "thread_id,address,person,date,date_sent,protocol,read,status,type,reply_path_present,subject,body,"
    "service_center,locked,error_code,seen";
const char *const kSms5 =
    "CREATE TABLE sms (_id INTEGER PRIMARY KEY,thread_id INTEGER,address TEXT,person INTEGER,"
    "date INTEGER,date_sent INTEGER DEFAULT 0,protocol INTEGER,read INTEGER DEFAULT 0,"
    "status INTEGER DEFAULT -1,type INTEGER,reply_path_present INTEGER,subject TEXT,body TEXT,"
    "service_center TEXT,locked INTEGER DEFAULT 0,sub_id INTEGER DEFAULT -1,error_code INTEGER DEFAULT 0,"
    "creator TEXT,seen INTEGER DEFAULT 0);";
const char *const kSms5Columns =
    "thread_id,address,person,date,date_sent,protocol,read,status,type,reply_path_present,subject,body,"
    "service_center,locked,sub_id,error_code,creator,seen";

namespace {

// Columns Samsung's firmware adds after the 4.x ones (integers, as on the
// phones; a carver only needs their serial types to stay short).
const char *const kSamsungSmsExtra[] = {
    "deletable", "hidden", "group_id", "group_type", "delivery_date", "app_id", "msg_id", "callback_set",
    "reserved", "pri", "teleservice_id", "link_url", "svc_cmd", "svc_cmd_content", "roam_pending",
    "spam_report", "secret_mode", "safe_message", "favorite", "sim_slot", "sim_imsi", "d_rpt_cnt",
    "reply_to_status", "cmc_prop", "announcements_subtype"};

const char *const kCommonCallsBase[] = {
    "number TEXT", "date INTEGER", "duration INTEGER", "type INTEGER", "new INTEGER", "name TEXT",
    "numbertype INTEGER", "numberlabel TEXT", "countryiso TEXT", "voicemail_uri TEXT", "is_read INTEGER",
    "geocoded_location TEXT", "lookup_uri TEXT", "matched_number TEXT", "normalized_number TEXT",
    "photo_id INTEGER NOT NULL DEFAULT 0", "formatted_number TEXT", "_data TEXT", "has_content INTEGER",
    "mime_type TEXT", "source_data TEXT", "source_package TEXT", "state INTEGER"};
const char *const kCallsVendorExtra[] = {"ring_times", "mark_type", "mark_count", "is_cloud_mark", "subscription"};

std::string nameOf(const std::string &definition) { return definition.substr(0, definition.find(' ')); }

std::string join(const std::vector<std::string> &parts) {
    std::string out;
    for (const auto &p : parts) out += (out.empty() ? "" : ",") + p;
    return out;
}

std::vector<std::string> smsDefinitions(int columnsAfterId) {
    std::vector<std::string> defs = {"thread_id INTEGER", "address TEXT", "person INTEGER", "date INTEGER",
                                     "date_sent INTEGER DEFAULT 0", "protocol INTEGER", "read INTEGER DEFAULT 0",
                                     "status INTEGER DEFAULT -1", "type INTEGER", "reply_path_present INTEGER",
                                     "subject TEXT", "body TEXT", "service_center TEXT", "locked INTEGER DEFAULT 0",
                                     "error_code INTEGER DEFAULT 0", "seen INTEGER DEFAULT 0"};
    for (int i = 0; static_cast<int>(defs.size()) < columnsAfterId; ++i)
        defs.push_back(std::string(kSamsungSmsExtra[i]) + " INTEGER DEFAULT 0");
    return defs;
}

std::vector<std::string> commonCallDefinitions(int columnsAfterId) {
    std::vector<std::string> defs(std::begin(kCommonCallsBase), std::end(kCommonCallsBase));
    for (int i = 0; static_cast<int>(defs.size()) < columnsAfterId; ++i)
        defs.push_back(std::string(kCallsVendorExtra[i]) + " INTEGER DEFAULT 0");
    return defs;
}

std::vector<std::string> samsungCallDefinitions(int columnsAfterId) {
    std::vector<std::string> defs = {"number TEXT", "address TEXT", "presentation INTEGER"};
    if (columnsAfterId > 55) defs.push_back("sim_id INTEGER");
    for (const char *d : {"date INTEGER", "duration INTEGER", "type INTEGER", "new INTEGER", "name TEXT",
                          "name_reversed TEXT", "numbertype INTEGER", "numberlabel TEXT", "voicemail_uri TEXT",
                          "countryiso TEXT", "geocoded_location TEXT", "m_content TEXT"})
        defs.push_back(d);
    for (int i = 0; static_cast<int>(defs.size()) < columnsAfterId; ++i)
        defs.push_back("sec_" + std::to_string(i) + " INTEGER DEFAULT 0");
    return defs;
}

std::string names(const std::vector<std::string> &defs) {
    std::vector<std::string> out;
    for (const auto &d : defs) out.push_back(nameOf(d));
    return join(out);
}

}  // namespace

std::string samsungSms(int n) { return "CREATE TABLE sms (_id INTEGER PRIMARY KEY AUTOINCREMENT," + join(smsDefinitions(n)) + ");"; }
std::string samsungSmsColumns(int n) { return names(smsDefinitions(n)); }
std::string commonCalls(int n) { return "CREATE TABLE calls (_id INTEGER PRIMARY KEY AUTOINCREMENT," + join(commonCallDefinitions(n)) + ");"; }
std::string commonCallsColumns(int n) { return names(commonCallDefinitions(n)); }
std::string samsungCalls(int n) { return "CREATE TABLE logs (_id INTEGER PRIMARY KEY AUTOINCREMENT," + join(samsungCallDefinitions(n)) + ");"; }
std::string samsungCallsColumns(int n) { return names(samsungCallDefinitions(n)); }

}  // namespace layout

std::string dateText(int64_t millis) {
    const time_t seconds = static_cast<time_t>(millis / 1000);
    struct tm utc {};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
    return text;
}

std::string durationText(int64_t seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds % 3600 / 60), static_cast<int>(seconds % 60));
    return text;
}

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
    EXPECT_EQ(0, searchContactDeleteData(version, ROM_OTHER, path.c_str(), &records, &count));
    std::vector<Contact> out;
    for (int i = 0; i < count; ++i)
        out.push_back({textOrNull(records[i].name), textOrNull(records[i].kind3Text), textOrNull(records[i].phone),
                       textOrNull(records[i].email)});
    freeContactAnalysisData(records, count);
    return out;
}

}  // namespace carvetest
