#include "support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace dbsift::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dbsift-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
}

TempDir::~TempDir() {
    std::error_code error;
    std::filesystem::remove_all(root_, error);
}

Fifo::Fifo(std::string path) : path_(std::move(path)) {
    if (mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    watcher_ = std::thread([this] {
        std::unique_lock lock(lock_);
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
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    stop_.notify_all();
    watcher_.join();
    std::remove(path_.c_str());
}

void execSql(const std::string &path, const std::string &sql) {
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + path);
    }
    char *error = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("SQL failed: " + message + " in " + sql);
}

void deleteRows(const std::string &path, const std::string &where_sql) {
    execSql(path, "PRAGMA secure_delete=OFF; " + where_sql);
}

namespace layout {

#define DATA_COLUMNS_1_15                                                                                        \
    "data1 TEXT, data2 TEXT, data3 TEXT, data4 TEXT, data5 TEXT, data6 TEXT, data7 TEXT, data8 TEXT, data9 TEXT, " \
    "data10 TEXT, data11 TEXT, data12 TEXT, data13 TEXT, data14 TEXT, data15 TEXT, data_sync1 TEXT, "              \
    "data_sync2 TEXT, data_sync3 TEXT, data_sync4 TEXT"

#define RAW_CONTACTS                                                                                             \
    "CREATE TABLE raw_contacts (_id INTEGER PRIMARY KEY AUTOINCREMENT, account_id INTEGER, sourceid TEXT, "      \
    "raw_contact_is_read_only INTEGER NOT NULL DEFAULT 0, version INTEGER NOT NULL DEFAULT 1, "                  \
    "dirty INTEGER NOT NULL DEFAULT 0, deleted INTEGER NOT NULL DEFAULT 0, contact_id INTEGER, "                 \
    "aggregation_mode INTEGER NOT NULL DEFAULT 0, aggregation_needed INTEGER NOT NULL DEFAULT 1, "               \
    "custom_ringtone TEXT, send_to_voicemail INTEGER NOT NULL DEFAULT 0, times_contacted INTEGER NOT NULL "     \
    "DEFAULT 0, last_time_contacted INTEGER, starred INTEGER NOT NULL DEFAULT 0, display_name TEXT, "             \
    "display_name_alt TEXT, display_name_source INTEGER NOT NULL DEFAULT 0, phonetic_name TEXT, "                \
    "phonetic_name_style TEXT, sort_key TEXT, sort_key_alt TEXT, name_verified INTEGER NOT NULL DEFAULT 0, "     \
    "sync1 TEXT, sync2 TEXT, sync3 TEXT, sync4 TEXT);"                                                           \
    "CREATE TABLE mimetypes (_id INTEGER PRIMARY KEY AUTOINCREMENT, mimetype TEXT NOT NULL);"

const char *kContacts44 =
    RAW_CONTACTS
    "CREATE TABLE data (_id INTEGER PRIMARY KEY AUTOINCREMENT, package_id INTEGER, mimetype_id INTEGER NOT NULL, "
    "raw_contact_id INTEGER NOT NULL, is_read_only INTEGER NOT NULL DEFAULT 0, is_primary INTEGER NOT NULL DEFAULT 0, "
    "is_super_primary INTEGER NOT NULL DEFAULT 0, data_version INTEGER NOT NULL DEFAULT 0, " DATA_COLUMNS_1_15 ");"
    "CREATE INDEX data_raw_contact_id ON data (raw_contact_id);"
    "CREATE TABLE calls (_id INTEGER PRIMARY KEY AUTOINCREMENT, number TEXT, presentation INTEGER NOT NULL DEFAULT 1, "
    "date INTEGER, duration INTEGER, type INTEGER, new INTEGER, name TEXT, numbertype INTEGER, numberlabel TEXT, "
    "countryiso TEXT, voicemail_uri TEXT, is_read INTEGER, geocoded_location TEXT, lookup_uri TEXT, "
    "matched_number TEXT, normalized_number TEXT, photo_id INTEGER NOT NULL DEFAULT 0, formatted_number TEXT, "
    "_data TEXT, has_content INTEGER, mime_type TEXT, source_data TEXT, source_package TEXT, state INTEGER);";

const char *kContacts60 =
    RAW_CONTACTS
    "CREATE TABLE data (_id INTEGER PRIMARY KEY AUTOINCREMENT, package_id INTEGER, mimetype_id INTEGER NOT NULL, "
    "raw_contact_id INTEGER NOT NULL, hash_id TEXT, is_read_only INTEGER NOT NULL DEFAULT 0, "
    "is_primary INTEGER NOT NULL DEFAULT 0, is_super_primary INTEGER NOT NULL DEFAULT 0, "
    "data_version INTEGER NOT NULL DEFAULT 0, " DATA_COLUMNS_1_15 ", carrier_presence INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE calls (_id INTEGER PRIMARY KEY AUTOINCREMENT, number TEXT, presentation INTEGER NOT NULL DEFAULT 1, "
    "date INTEGER, duration INTEGER, data_usage INTEGER, type INTEGER, features INTEGER NOT NULL DEFAULT 0, "
    "subscription_component_name TEXT, subscription_id TEXT, sub_id INTEGER DEFAULT -1, new INTEGER, name TEXT, "
    "numbertype INTEGER, numberlabel TEXT, countryiso TEXT, voicemail_uri TEXT, is_read INTEGER, "
    "geocoded_location TEXT, lookup_uri TEXT, matched_number TEXT, normalized_number TEXT, "
    "photo_id INTEGER NOT NULL DEFAULT 0, formatted_number TEXT, _data TEXT, has_content INTEGER, mime_type TEXT, "
    "source_data TEXT, source_package TEXT, transcription TEXT, state INTEGER, phone_account_address TEXT, "
    "phone_account_hidden INTEGER NOT NULL DEFAULT 0, photo_uri TEXT, dirty INTEGER NOT NULL DEFAULT 0, "
    "deleted INTEGER NOT NULL DEFAULT 0);";

const char *kContacts10 =
    RAW_CONTACTS
    "CREATE TABLE data (_id INTEGER PRIMARY KEY AUTOINCREMENT, package_id INTEGER, mimetype_id INTEGER NOT NULL, "
    "raw_contact_id INTEGER NOT NULL, hash_id TEXT, is_read_only INTEGER NOT NULL DEFAULT 0, "
    "is_primary INTEGER NOT NULL DEFAULT 0, is_super_primary INTEGER NOT NULL DEFAULT 0, "
    "data_version INTEGER NOT NULL DEFAULT 0, " DATA_COLUMNS_1_15 ", carrier_presence INTEGER NOT NULL DEFAULT 0, "
    "preferred_phone_account_component_name TEXT, preferred_phone_account_id TEXT);";

#define CALLLOG_7_COLUMNS                                                                                          \
    "_id INTEGER PRIMARY KEY AUTOINCREMENT, number TEXT, presentation INTEGER NOT NULL DEFAULT 1, "                 \
    "post_dial_digits TEXT NOT NULL DEFAULT '', via_number TEXT NOT NULL DEFAULT '', date INTEGER, "               \
    "duration INTEGER, data_usage INTEGER, type INTEGER, features INTEGER NOT NULL DEFAULT 0, "                     \
    "subscription_component_name TEXT, subscription_id TEXT, phone_account_address TEXT, "                         \
    "phone_account_hidden INTEGER NOT NULL DEFAULT 0, sub_id INTEGER DEFAULT -1, new INTEGER, name TEXT, "          \
    "numbertype INTEGER, numberlabel TEXT, countryiso TEXT, voicemail_uri TEXT, is_read INTEGER, "                 \
    "geocoded_location TEXT, lookup_uri TEXT, matched_number TEXT, normalized_number TEXT, "                       \
    "photo_id INTEGER NOT NULL DEFAULT 0, photo_uri TEXT, formatted_number TEXT, "                                 \
    "add_for_all_users INTEGER NOT NULL DEFAULT 1, last_modified INTEGER DEFAULT 0, _data TEXT, "                  \
    "has_content INTEGER, mime_type TEXT, source_data TEXT, source_package TEXT, transcription TEXT, "             \
    "state INTEGER, dirty INTEGER NOT NULL DEFAULT 0, deleted INTEGER NOT NULL DEFAULT 0, "                        \
    "transcription_state INTEGER NOT NULL DEFAULT 0, backed_up INTEGER NOT NULL DEFAULT 0, "                       \
    "restored INTEGER NOT NULL DEFAULT 0, archived INTEGER NOT NULL DEFAULT 0, "                                   \
    "is_omtp_voicemail INTEGER NOT NULL DEFAULT 0, call_screening_component_name TEXT, "                           \
    "call_screening_app_name TEXT, block_reason INTEGER NOT NULL DEFAULT 0"

const char *kCalllog10 = "CREATE TABLE calls (" CALLLOG_7_COLUMNS ");";

const char *kSamsungCalllog =
    "CREATE TABLE calls (" CALLLOG_7_COLUMNS
    ", logtype INTEGER NOT NULL DEFAULT 100, frequent INTEGER, contactid INTEGER, raw_contact_id INTEGER, "
    "m_subject TEXT, m_content TEXT, sec_custom1 TEXT, cnap_name TEXT, cdnip_number TEXT);";

const char *kSamsungLogs =
    "CREATE TABLE logs (_id INTEGER PRIMARY KEY AUTOINCREMENT, number TEXT, address TEXT, date INTEGER, "
    "duration INTEGER, type INTEGER, new INTEGER, name TEXT, name_reversed TEXT, numbertype INTEGER, "
    "numberlabel TEXT, voicemail_uri TEXT, is_read INTEGER, countryiso TEXT, geocoded_location TEXT, "
    "lookup_uri TEXT, matched_number TEXT, normalized_number TEXT, photo_id INTEGER, formatted_number TEXT, "
    "messageid INTEGER, logtype INTEGER NOT NULL, frequent INTEGER, contactid INTEGER NOT NULL DEFAULT 0, "
    "raw_contact_id INTEGER, m_subject TEXT, m_content TEXT, state INTEGER);";

const char *kCallsCarvable =
    "CREATE TABLE calls (_id INTEGER PRIMARY KEY AUTOINCREMENT, number TEXT, date INTEGER, duration INTEGER, "
    "type INTEGER, new INTEGER, name TEXT, numbertype INTEGER, numberlabel TEXT, countryiso TEXT, "
    "voicemail_uri TEXT, is_read INTEGER, geocoded_location TEXT, lookup_uri TEXT, matched_number TEXT, "
    "normalized_number TEXT, photo_id INTEGER NOT NULL DEFAULT 0, formatted_number TEXT, _data TEXT, "
    "has_content INTEGER, mime_type TEXT, source_data TEXT, source_package TEXT, state INTEGER, "
    "vendor1 INTEGER, vendor2 INTEGER, vendor3 INTEGER);";

#define SMS_THREADS                                                                                                \
    "CREATE TABLE threads (_id INTEGER PRIMARY KEY AUTOINCREMENT, date INTEGER DEFAULT 0, "                        \
    "message_count INTEGER DEFAULT 0, recipient_ids TEXT, snippet TEXT, snippet_cs INTEGER DEFAULT 0, "            \
    "read INTEGER DEFAULT 1, type INTEGER DEFAULT 0, error INTEGER DEFAULT 0, has_attachment INTEGER DEFAULT 0);"   \
    "CREATE TABLE canonical_addresses (_id INTEGER PRIMARY KEY AUTOINCREMENT, address TEXT);"

const char *kSms44 =
    SMS_THREADS
    "CREATE TABLE sms (_id INTEGER PRIMARY KEY, thread_id INTEGER, address TEXT, person INTEGER, date INTEGER, "
    "date_sent INTEGER DEFAULT 0, protocol INTEGER, read INTEGER DEFAULT 0, status INTEGER DEFAULT -1, "
    "type INTEGER, reply_path_present INTEGER, subject TEXT, body TEXT, service_center TEXT, "
    "locked INTEGER DEFAULT 0, error_code INTEGER DEFAULT 0, seen INTEGER DEFAULT 0);";

const char *kSms50 =
    SMS_THREADS
    "CREATE TABLE sms (_id INTEGER PRIMARY KEY, thread_id INTEGER, address TEXT, person INTEGER, date INTEGER, "
    "date_sent INTEGER DEFAULT 0, protocol INTEGER, read INTEGER DEFAULT 0, status INTEGER DEFAULT -1, "
    "type INTEGER, reply_path_present INTEGER, subject TEXT, body TEXT, service_center TEXT, "
    "locked INTEGER DEFAULT 0, sub_id INTEGER DEFAULT -1, error_code INTEGER DEFAULT 0, creator TEXT, "
    "seen INTEGER DEFAULT 0);";

const char *kSmsSamsung =
    SMS_THREADS
    "CREATE TABLE sms (_id INTEGER PRIMARY KEY AUTOINCREMENT, thread_id INTEGER, address TEXT, person INTEGER, "
    "date INTEGER, date_sent INTEGER DEFAULT 0, protocol INTEGER, read INTEGER DEFAULT 0, status INTEGER DEFAULT -1, "
    "type INTEGER, reply_path_present INTEGER, subject TEXT, body TEXT, service_center TEXT, "
    "locked INTEGER DEFAULT 0, error_code INTEGER DEFAULT 0, seen INTEGER DEFAULT 0, deletable INTEGER DEFAULT 0, "
    "sim_slot INTEGER DEFAULT 0, sim_imsi TEXT, hidden INTEGER DEFAULT 0, group_id INTEGER, group_type INTEGER, "
    "delivery_date INTEGER, app_id INTEGER DEFAULT 0, msg_id INTEGER DEFAULT 0, callback_number TEXT, "
    "reserved INTEGER DEFAULT 0, pri INTEGER DEFAULT 0, teleservice_id INTEGER DEFAULT 0, link_url TEXT, "
    "svc_cmd INTEGER DEFAULT 0, svc_cmd_content TEXT, roam_pending INTEGER DEFAULT 0, spam_report INTEGER DEFAULT 0, "
    "secret_mode INTEGER DEFAULT 0, safe_message INTEGER DEFAULT 0, favorite INTEGER DEFAULT 0, "
    "sub_id INTEGER DEFAULT -1);";

const char *kWaLegacy =
    "CREATE TABLE messages (_id INTEGER PRIMARY KEY AUTOINCREMENT, key_remote_jid TEXT NOT NULL, "
    "key_from_me INTEGER, key_id TEXT NOT NULL, status INTEGER, needs_push INTEGER, data TEXT, timestamp INTEGER, "
    "media_url TEXT, media_mime_type TEXT, media_wa_type TEXT, media_size INTEGER, media_name TEXT, "
    "media_caption TEXT, media_hash TEXT, media_duration INTEGER, origin INTEGER, latitude REAL, longitude REAL, "
    "thumb_image TEXT, remote_resource TEXT, received_timestamp INTEGER);"
    "CREATE TABLE group_participants (_id INTEGER PRIMARY KEY AUTOINCREMENT, gjid TEXT NOT NULL, "
    "jid TEXT NOT NULL, admin INTEGER, pending INTEGER, sent_sender_key INTEGER);";

#define WA_NEW_TABLES                                                                                              \
    "CREATE TABLE jid (_id INTEGER PRIMARY KEY AUTOINCREMENT, user TEXT NOT NULL, server TEXT NOT NULL, "          \
    "agent INTEGER, device INTEGER, type INTEGER, raw_string TEXT);"                                              \
    "CREATE TABLE chat (_id INTEGER PRIMARY KEY AUTOINCREMENT, jid_row_id INTEGER UNIQUE, hidden INTEGER, "        \
    "subject TEXT, created_timestamp INTEGER);"                                                                    \
    "CREATE TABLE message (_id INTEGER PRIMARY KEY AUTOINCREMENT, chat_row_id INTEGER NOT NULL, "                  \
    "from_me INTEGER NOT NULL, key_id TEXT NOT NULL, sender_jid_row_id INTEGER, status INTEGER, "                  \
    "broadcast INTEGER, recipient_count INTEGER, participant_hash TEXT, origination_flags INTEGER, "               \
    "origin INTEGER, timestamp INTEGER, received_timestamp INTEGER, receipt_server_timestamp INTEGER, "            \
    "message_type INTEGER, text_data TEXT, starred INTEGER, lookup_tables INTEGER, sort_id INTEGER);"               \
    "CREATE TABLE message_media (message_row_id INTEGER PRIMARY KEY, chat_row_id INTEGER, autotransfer_retry_enabled INTEGER, " \
    "multicast_id TEXT, media_job_uuid TEXT, transferred INTEGER, transcoded INTEGER, file_path TEXT, "            \
    "file_size INTEGER, suspicious_content INTEGER, trim_from INTEGER, trim_to INTEGER, face_x INTEGER, "           \
    "face_y INTEGER, media_key BLOB, media_key_timestamp INTEGER, width INTEGER, height INTEGER, "                 \
    "has_streaming_sidecar INTEGER, gif_attribution INTEGER, thumbnail_height_width_ratio REAL, direct_path TEXT, " \
    "first_scan_sidecar BLOB, first_scan_length INTEGER, message_url TEXT, mime_type TEXT, file_length INTEGER, "  \
    "media_name TEXT, file_hash TEXT, media_duration INTEGER, page_count INTEGER, enc_file_hash TEXT, "             \
    "partial_media_hash TEXT, partial_media_enc_hash TEXT, is_animated_sticker INTEGER, original_file_hash TEXT, " \
    "mute_video INTEGER, media_caption TEXT);"                                                                     \
    "CREATE TABLE group_participant_user (_id INTEGER PRIMARY KEY AUTOINCREMENT, group_jid_row_id INTEGER NOT NULL, " \
    "user_jid_row_id INTEGER NOT NULL, rank INTEGER, pending INTEGER);"

const char *kWaNew = WA_NEW_TABLES;
const char *kWaNewLid =
    WA_NEW_TABLES "CREATE TABLE jid_map (lid_row_id INTEGER PRIMARY KEY NOT NULL, jid_row_id INTEGER NOT NULL, "
                  "sort_id INTEGER NOT NULL DEFAULT 0);";

const char *kWaContacts =
    "CREATE TABLE wa_contacts (_id INTEGER PRIMARY KEY AUTOINCREMENT, jid TEXT NOT NULL, is_whatsapp_user BOOLEAN "
    "NOT NULL, status TEXT, status_timestamp INTEGER, number TEXT, raw_contact_id INTEGER, display_name TEXT, "
    "phone_type INTEGER, phone_label TEXT, unseen_msg_count INTEGER, photo_ts INTEGER, thumb_ts INTEGER, "
    "photo_id_timestamp INTEGER, given_name TEXT, family_name TEXT, wa_name TEXT, sort_name TEXT, nickname TEXT, "
    "company TEXT, title TEXT, status_autodownload_disabled INTEGER, keep_timestamp INTEGER, "
    "is_spam_reported INTEGER, is_sidelist_synced BOOLEAN, is_business_synced BOOLEAN);";

}  // namespace layout

void addMimetypes(const std::string &path) {
    execSql(path,
            "INSERT INTO mimetypes (_id, mimetype) VALUES "
            "(1,'vnd.android.cursor.item/email_v2'),(2,'vnd.android.cursor.item/im'),"
            "(3,'vnd.android.cursor.item/nickname'),(4,'vnd.android.cursor.item/organization'),"
            "(5,'vnd.android.cursor.item/phone_v2'),(6,'vnd.android.cursor.item/sip_address'),"
            "(7,'vnd.android.cursor.item/name'),(8,'vnd.android.cursor.item/postal-address_v2');");
}

namespace {
std::string quoted(const std::string &text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

int64_t lastRowId(const std::string &path, const std::string &table) {
    sqlite3 *db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, ("SELECT MAX(_id) FROM " + table).c_str(), -1, &statement, nullptr);
    int64_t id = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return id;
}
}  // namespace

int64_t addContact(const std::string &path, const std::string &name, const std::vector<std::string> &phones,
                   const std::vector<std::string> &emails, bool markedDeleted) {
    execSql(path, "INSERT INTO raw_contacts (display_name, deleted) VALUES (" + quoted(name) + ", " +
                      (markedDeleted ? "1" : "0") + ");");
    const int64_t id = lastRowId(path, "raw_contacts");
    const std::string raw = std::to_string(id);
    std::string sql = "INSERT INTO data (package_id, mimetype_id, raw_contact_id, data1, data2) VALUES (NULL, 7, " +
                      raw + ", " + quoted(name) + ", " + quoted(name) + ");";
    for (const auto &phone : phones)
        sql += "INSERT INTO data (package_id, mimetype_id, raw_contact_id, data1, data2) VALUES (NULL, 5, " + raw +
               ", " + quoted(phone) + ", '2');";
    for (const auto &email : emails)
        sql += "INSERT INTO data (package_id, mimetype_id, raw_contact_id, data1, data2) VALUES (NULL, 1, " + raw +
               ", " + quoted(email) + ", '1');";
    execSql(path, sql);
    return id;
}

ChunkPtr snapshot(const ChunkPtr &chunk) {
    if (auto contact = std::dynamic_pointer_cast<ContactChunk>(chunk)) return std::make_shared<ContactChunk>(*contact);
    if (auto call = std::dynamic_pointer_cast<callChunk>(chunk)) return std::make_shared<callChunk>(*call);
    if (auto conversation = std::dynamic_pointer_cast<MessageChunk>(chunk))
        return std::make_shared<MessageChunk>(*conversation);
    return nullptr;
}

MainThread::MainThread() : id_(std::this_thread::get_id()) {}
MainThread::~MainThread() = default;

void MainThread::post(MainThreadTask task) {
    {
        std::lock_guard guard(lock_);
        tasks_.push_back(std::move(task));
    }
    changed_.notify_all();
}

bool MainThread::runUntil(const std::function<bool()> &stop, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        MainThreadTask task;
        {
            std::unique_lock lock(lock_);
            changed_.wait_until(lock, deadline, [this] { return !tasks_.empty(); });
            if (tasks_.empty()) return stop();
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
        if (stop()) return true;
    }
}

void RecordingCallback::add(Event event) {
    std::lock_guard guard(lock_);
    events_.push_back(std::move(event));
}

void RecordingCallback::onBegin() {
    Event event;
    event.what = "begin";
    event.thread = std::this_thread::get_id();
    add(event);
}

void RecordingCallback::onEnd() {
    Event event;
    event.what = "end";
    event.thread = std::this_thread::get_id();
    add(event);
}

bool RecordingCallback::deletedDataFilter(int type, const ChunkPtr &data, const ChunkList &exisData) {
    Event event{"filter", std::this_thread::get_id(), type, data, snapshot(data)};
    event.existing = exisData.size();
    add(event);
    return keep(data);
}

void RecordingCallback::onReceive(int type, const ChunkPtr &data, uint64_t process, uint64_t total) {
    add({"receive", std::this_thread::get_id(), type, data, snapshot(data), process, total});
    if (onEachReceive) onEachReceive();
}

bool RecordingCallback::ended() const {
    std::lock_guard guard(lock_);
    for (const auto &event : events_)
        if (event.what == "end") return true;
    return false;
}

std::vector<RecordingCallback::Event> RecordingCallback::events() const {
    std::lock_guard guard(lock_);
    return events_;
}

std::vector<RecordingCallback::Event> RecordingCallback::received() const {
    std::vector<Event> out;
    for (auto &event : events())
        if (event.what == "receive") out.push_back(event);
    return out;
}

std::vector<std::string> RecordingCallback::sequence() const {
    std::vector<std::string> out;
    for (auto &event : events())
        if (out.empty() || out.back() != event.what) out.push_back(event.what);
    return out;
}

std::shared_ptr<RecordingCallback> run(const AnalysisPtr &analysis, const PathList &files, const PathList &extra,
                                       std::shared_ptr<RecordingCallback> callback) {
    if (!callback) callback = std::make_shared<RecordingCallback>();
    MainThread mainThread;
    setMainThreadDispatcher([&mainThread](MainThreadTask task) { mainThread.post(std::move(task)); });
    analysis->parse(files, callback, extra);
    bool ended = mainThread.runUntil([&] { return callback->ended(); });
    // Let the worker finish before the stand-in main thread goes away.
    auto bridge = std::dynamic_pointer_cast<AnalysisBridge>(analysis);
    while (bridge && !bridge->waitUntilFinished(std::chrono::milliseconds(100))) {
    }
    setMainThreadDispatcher(nullptr);
    if (!ended) throw std::runtime_error("the analysis did not end");
    return callback;
}

char *carvedText(const char *text) { return text ? strdup(text) : nullptr; }

std::string testdata(const std::string &name) {
    const char *source = std::getenv("PS_SOURCE_DIR");
    return std::string(source ? source : ".") + "/testdata/android/" + name;
}

}  // namespace dbsift::test
