// Generates the databases of a large phone, then runs each analysis in a
// child process and prints its wall time and peak memory (the child's
// maximum resident set).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>

#include <sqlite3.h>

#include "dbsift/analysis.h"

namespace {

constexpr int kContacts = 50000;
constexpr int kMessages = 200000;
constexpr int kCalls = 50000;
constexpr int kWhatsapp = 200000;

void exec(sqlite3 *db, const std::string &sql) {
    char *error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "SQL failed: %s\n", error ? error : "?");
        std::exit(1);
    }
}

// Runs sql once per index with the values bind(i) gives, in one transaction.
template <typename Bind>
void insertMany(sqlite3 *db, const char *sql, int count, Bind bind) {
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    exec(db, "BEGIN");
    for (int i = 0; i < count; ++i) {
        bind(statement, i);
        sqlite3_step(statement);
        sqlite3_reset(statement);
    }
    exec(db, "COMMIT");
    sqlite3_finalize(statement);
}

void text(sqlite3_stmt *statement, int column, const std::string &value) {
    sqlite3_bind_text(statement, column, value.c_str(), -1, SQLITE_TRANSIENT);
}

std::string phone(int i) { return "+4915" + std::to_string(100000000 + i); }

sqlite3 *create(const std::string &path) {
    std::filesystem::remove(path);
    sqlite3 *db = nullptr;
    sqlite3_open(path.c_str(), &db);
    exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA secure_delete=OFF;");
    return db;
}

void makeContacts(const std::string &path) {
    sqlite3 *db = create(path);
    exec(db, "CREATE TABLE mimetypes (_id INTEGER PRIMARY KEY AUTOINCREMENT, mimetype TEXT NOT NULL);"
             "INSERT INTO mimetypes (_id, mimetype) VALUES (1,'vnd.android.cursor.item/email_v2'),"
             "(5,'vnd.android.cursor.item/phone_v2'),(7,'vnd.android.cursor.item/name');"
             "CREATE TABLE raw_contacts (_id INTEGER PRIMARY KEY AUTOINCREMENT, contact_id INTEGER, "
             "deleted INTEGER NOT NULL DEFAULT 0, display_name TEXT);"
             "CREATE TABLE data (_id INTEGER PRIMARY KEY AUTOINCREMENT, package_id INTEGER, mimetype_id INTEGER NOT "
             "NULL, raw_contact_id INTEGER NOT NULL, is_read_only INTEGER NOT NULL DEFAULT 0, is_primary INTEGER NOT "
             "NULL DEFAULT 0, is_super_primary INTEGER NOT NULL DEFAULT 0, data_version INTEGER NOT NULL DEFAULT 0, "
             "data1 TEXT, data2 TEXT, data3 TEXT, data4 TEXT, data5 TEXT, data6 TEXT, data7 TEXT, data8 TEXT, "
             "data9 TEXT, data10 TEXT, data11 TEXT, data12 TEXT, data13 TEXT, data14 TEXT, data15 TEXT, "
             "data_sync1 TEXT, data_sync2 TEXT, data_sync3 TEXT, data_sync4 TEXT);"
             "CREATE INDEX data_raw_contact_id ON data (raw_contact_id);");
    insertMany(db, "INSERT INTO raw_contacts (_id, contact_id, display_name) VALUES (?1, ?1, ?2)", kContacts,
               [](sqlite3_stmt *s, int i) {
                   sqlite3_bind_int(s, 1, i + 1);
                   text(s, 2, "Person " + std::to_string(i));
               });
    // name, phone and (for every other contact) e-mail
    insertMany(db, "INSERT INTO data (mimetype_id, raw_contact_id, data1) VALUES (?1, ?2, ?3)", kContacts * 3,
               [](sqlite3_stmt *s, int row) {
                   const int i = row / 3, kind = row % 3;
                   sqlite3_bind_int(s, 1, kind == 0 ? 7 : kind == 1 ? 5 : 1);
                   sqlite3_bind_int(s, 2, i + 1);
                   if (kind == 0) text(s, 3, "Person " + std::to_string(i));
                   else if (kind == 1) text(s, 3, phone(i));
                   else if (i % 2 == 0) text(s, 3, "person" + std::to_string(i) + "@example.org");
                   else sqlite3_bind_null(s, 3);
               });
    exec(db, "DELETE FROM data WHERE raw_contact_id % 20 = 0;");  // 5 % deleted
    sqlite3_close(db);
}

void makeMessages(const std::string &path) {
    sqlite3 *db = create(path);
    exec(db, "CREATE TABLE sms (_id INTEGER PRIMARY KEY, thread_id INTEGER, address TEXT, person INTEGER, date "
             "INTEGER, date_sent INTEGER DEFAULT 0, protocol INTEGER, read INTEGER DEFAULT 0, status INTEGER DEFAULT "
             "-1, type INTEGER, reply_path_present INTEGER, subject TEXT, body TEXT, service_center TEXT, locked "
             "INTEGER DEFAULT 0, error_code INTEGER DEFAULT 0, seen INTEGER DEFAULT 0);");
    insertMany(db, "INSERT INTO sms (thread_id, address, date, type, body) VALUES (?1, ?2, ?3, ?4, ?5)", kMessages,
               [](sqlite3_stmt *s, int i) {
                   const int thread = i % 2000;
                   sqlite3_bind_int(s, 1, thread + 1);
                   text(s, 2, phone(thread));
                   sqlite3_bind_int64(s, 3, 1500000000000LL + i * 60000LL);
                   sqlite3_bind_int(s, 4, 1 + i % 2);
                   text(s, 5, "Message number " + std::to_string(i) + " about the weekend plans and the weather");
               });
    exec(db, "DELETE FROM sms WHERE _id % 20 = 0;");
    sqlite3_close(db);
}

void makeCalls(const std::string &path) {
    sqlite3 *db = create(path);
    exec(db, "CREATE TABLE calls (_id INTEGER PRIMARY KEY AUTOINCREMENT, number TEXT, presentation INTEGER NOT NULL "
             "DEFAULT 1, post_dial_digits TEXT NOT NULL DEFAULT '', via_number TEXT NOT NULL DEFAULT '', date INTEGER, "
             "duration INTEGER, data_usage INTEGER, type INTEGER, features INTEGER NOT NULL DEFAULT 0, "
             "subscription_component_name TEXT, subscription_id TEXT, phone_account_address TEXT, "
             "phone_account_hidden INTEGER NOT NULL DEFAULT 0, sub_id INTEGER DEFAULT -1, new INTEGER, name TEXT, "
             "numbertype INTEGER, numberlabel TEXT, countryiso TEXT, voicemail_uri TEXT, is_read INTEGER, "
             "geocoded_location TEXT, lookup_uri TEXT, matched_number TEXT, normalized_number TEXT, photo_id INTEGER "
             "NOT NULL DEFAULT 0, photo_uri TEXT, formatted_number TEXT, _data TEXT, has_content INTEGER, mime_type "
             "TEXT, source_data TEXT, source_package TEXT, transcription TEXT, state INTEGER, dirty INTEGER NOT NULL "
             "DEFAULT 0, deleted INTEGER NOT NULL DEFAULT 0);");
    insertMany(db, "INSERT INTO calls (number, date, duration, type, name, countryiso) VALUES (?1, ?2, ?3, ?4, ?5, 'DE')",
               kCalls, [](sqlite3_stmt *s, int i) {
                   text(s, 1, phone(i % 5000));
                   sqlite3_bind_int64(s, 2, 1500000000000LL + i * 600000LL);
                   sqlite3_bind_int(s, 3, i % 600);
                   sqlite3_bind_int(s, 4, 1 + i % 3);
                   text(s, 5, "Person " + std::to_string(i % 5000));
               });
    exec(db, "DELETE FROM calls WHERE _id % 20 = 0;");
    sqlite3_close(db);
}

void makeWhatsapp(const std::string &store, const std::string &contacts) {
    sqlite3 *db = create(store);
    exec(db, "CREATE TABLE jid (_id INTEGER PRIMARY KEY AUTOINCREMENT, user TEXT, server TEXT, raw_string TEXT);"
             "CREATE TABLE chat (_id INTEGER PRIMARY KEY AUTOINCREMENT, jid_row_id INTEGER UNIQUE, subject TEXT);"
             "CREATE TABLE message (_id INTEGER PRIMARY KEY AUTOINCREMENT, chat_row_id INTEGER NOT NULL, from_me "
             "INTEGER NOT NULL, key_id TEXT NOT NULL, timestamp INTEGER, message_type INTEGER, text_data TEXT);"
             "CREATE TABLE message_media (message_row_id INTEGER PRIMARY KEY, chat_row_id INTEGER, file_path TEXT, "
             "media_name TEXT);"
             "CREATE TABLE group_participant_user (_id INTEGER PRIMARY KEY AUTOINCREMENT, group_jid_row_id INTEGER, "
             "user_jid_row_id INTEGER);");
    insertMany(db, "INSERT INTO jid (_id, user, server, raw_string) VALUES (?1, ?2, 's.whatsapp.net', ?3)", 2000,
               [](sqlite3_stmt *s, int i) {
                   sqlite3_bind_int(s, 1, i + 1);
                   text(s, 2, phone(i).substr(1));
                   text(s, 3, phone(i).substr(1) + "@s.whatsapp.net");
               });
    exec(db, "INSERT INTO chat (_id, jid_row_id) SELECT _id, _id FROM jid;");
    insertMany(db, "INSERT INTO message (chat_row_id, from_me, key_id, timestamp, message_type, text_data) VALUES "
                   "(?1, ?2, ?3, ?4, ?5, ?6)",
               kWhatsapp, [](sqlite3_stmt *s, int i) {
                   sqlite3_bind_int(s, 1, i % 2000 + 1);
                   sqlite3_bind_int(s, 2, i % 2);
                   text(s, 3, "K" + std::to_string(i));
                   sqlite3_bind_int64(s, 4, 1600000000000LL + i * 1000LL);
                   sqlite3_bind_int(s, 5, i % 10 == 0 ? 1 : 0);
                   if (i % 10 == 0) sqlite3_bind_null(s, 6);
                   else text(s, 6, "WhatsApp message " + std::to_string(i));
               });
    exec(db, "INSERT INTO message_media (message_row_id, chat_row_id, file_path, media_name) "
             "SELECT _id, chat_row_id, 'Media/IMG-' || _id || '.jpg', NULL FROM message WHERE message_type = 1;");
    sqlite3_close(db);
    db = create(contacts);
    exec(db, "CREATE TABLE wa_contacts (_id INTEGER PRIMARY KEY AUTOINCREMENT, jid TEXT NOT NULL, display_name TEXT, "
             "wa_name TEXT);");
    insertMany(db, "INSERT INTO wa_contacts (jid, display_name) VALUES (?1, ?2)", 2000, [](sqlite3_stmt *s, int i) {
        text(s, 1, phone(i).substr(1) + "@s.whatsapp.net");
        text(s, 2, "Person " + std::to_string(i));
    });
    sqlite3_close(db);
}

class CountingCallback : public dbsift::AnalysisCallback {
public:
    void onEnd() override { ended.set_value(); }
    void onReceive(int, const dbsift::ChunkPtr &, uint64_t, uint64_t) override { ++deliveries; }
    std::promise<void> ended;
    uint64_t deliveries = 0;
};

struct Job {
    const char *name;
    int type;
    dbsift::PathList files, extra;
};

// In a child: runs the analysis, writes "seconds deliveries chunks" to fd.
void runChild(const Job &job, int fd) {
    auto analysis = dbsift::AnalysisFactory::CreateAnalysisObj(job.type, 17, 4.4);
    auto callback = std::make_shared<CountingCallback>();
    auto ended = callback->ended.get_future();
    const auto start = std::chrono::steady_clock::now();
    analysis->parse(job.files, callback, job.extra);
    ended.wait();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char line[128];
    int n = std::snprintf(line, sizeof line, "%.3f %llu %zu", seconds,
                          static_cast<unsigned long long>(callback->deliveries), analysis->getItemCount());
    if (write(fd, line, static_cast<size_t>(n)) != n) _exit(1);
    _exit(0);
}

}  // namespace

int main(int argc, char **argv) {
    const std::filesystem::path folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path() / "dbsift-bench";
    std::filesystem::create_directories(folder);
    const std::string contacts = folder / "contacts2.db", sms = folder / "mmssms.db", calls = folder / "calllog.db",
                      store = folder / "msgstore.db", wa = folder / "wa.db";
    auto t0 = std::chrono::steady_clock::now();
    makeContacts(contacts);
    makeMessages(sms);
    makeCalls(calls);
    makeWhatsapp(store, wa);
    std::printf("generated %d contacts, %d messages, %d calls, %d WhatsApp messages in %.1f s (%s)\n", kContacts,
                kMessages, kCalls, kWhatsapp,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), folder.c_str());

    const Job jobs[] = {{"contacts", dbsift::kAnalysisContacts, {contacts}, {}},
                        {"calls", dbsift::kAnalysisCalls, {calls}, {}},
                        {"messages", dbsift::kAnalysisMessages, {sms}, {contacts}},
                        {"whatsapp", dbsift::kAnalysisWhatsapp, {store}, {wa}}};
    std::printf("%-10s %10s %12s %12s %10s\n", "analysis", "seconds", "peak MiB", "deliveries", "chunks");
    for (const auto &job : jobs) {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) return 1;
        std::fflush(stdout);
        pid_t child = fork();
        if (child == 0) {
            close(pipeFds[0]);
            runChild(job, pipeFds[1]);
        }
        close(pipeFds[1]);
        char line[128] = {};
        ssize_t got = read(pipeFds[0], line, sizeof line - 1);
        close(pipeFds[0]);
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        if (got <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::printf("%-10s failed\n", job.name);
            continue;
        }
        double seconds = 0;
        unsigned long long deliveries = 0, chunks = 0;
        std::sscanf(line, "%lf %llu %llu", &seconds, &deliveries, &chunks);
        std::printf("%-10s %10.2f %12.1f %12llu %10llu\n", job.name, seconds, usage.ru_maxrss / 1024.0, deliveries,
                    chunks);
    }
    return 0;
}
