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

#include "androiddb/Database.h"
#include "androiddb/Layouts.h"
#include "dbsift/analysis.h"

namespace {

// Row counts of the generated phone. The contacts, SMS and call generators afterwards delete the
// rows of every twentieth id.
constexpr int kContacts = 50000;
constexpr int kMessages = 200000;
constexpr int kCalls = 50000;
constexpr int kWhatsapp = 200000;

using androiddb::Database;
using androiddb::Row;

// Each index gives a distinct number: i = 7 gives "+4915100000007". The added 100000000 keeps the
// digits at nine for every index used here.
std::string phone(int i) { return "+4915" + std::to_string(100000000 + i); }

// Every generated file is opened with these same settings.
androiddb::Settings benchSettings() {
    androiddb::Settings settings;
    settings.fastWrites = true;
    settings.replaceExisting = true;
    return settings;
}

void makeContacts(const std::string &path) {
    Database db(path, benchSettings());
    // Turns off SQLite's rollback journal for all the writes that follow.
    db.exec("PRAGMA journal_mode=OFF;");
    db.create(androiddb::contacts::mimetypes());
    db.exec(androiddb::contacts::fixedMimetypesSql());
    db.create(androiddb::contacts::rawContacts44());
    db.create(androiddb::contacts::data40());
    db.exec("CREATE INDEX data_raw_contact_id ON data (raw_contact_id);");
    // Each bulk insert runs inside a single transaction between begin and commit.
    db.begin();
    for (long long i = 0; i < kContacts; ++i)
        db.insert("raw_contacts", Row{{"_id", i + 1}, {"contact_id", i + 1}, {"display_name", "Person " + std::to_string(i)}});
    db.commit();
    // name, phone and (for every other contact) e-mail
    db.begin();
    // Three interleaved data rows per contact. For example, row 7 gives i = 7 / 3 = 2 and kind = 7
    // % 3 = 1, which is a phone row for raw contact 3.
    for (int row = 0; row < kContacts * 3; ++row) {
        const int i = row / 3, kind = row % 3;
        androiddb::Value value;
        if (kind == 0) value = "Person " + std::to_string(i);
        else if (kind == 1) value = phone(i);
        else if (i % 2 == 0) value = "person" + std::to_string(i) + "@example.org";
        db.insert("data", Row{{"mimetype_id", kind == 0 ? 7 : kind == 1 ? 5 : 1}, {"raw_contact_id", i + 1}, {"data1", value}});
    }
    db.commit();
    // Runs after the commit and removes the data rows of raw contacts 20, 40, 60, and so on.
    db.exec("DELETE FROM data WHERE raw_contact_id % 20 = 0;");  // 5 % deleted
}

void makeMessages(const std::string &path) {
    Database db(path, benchSettings());
    db.exec("PRAGMA journal_mode=OFF;");
    db.create(androiddb::sms::sms40());
    db.begin();
    for (int i = 0; i < kMessages; ++i) {
        // Messages are spread round-robin over 2000 threads. Each address is its thread's number,
        // so thread 0 has "+4915100000000".
        const int thread = i % 2000;
        // Dates are one minute apart. The 64-bit product matters: at i = 199999 it is about
        // 1.2e10, beyond int's range.
        db.insert("sms", Row{{"thread_id", thread + 1}, {"address", phone(thread)}, {"date", 1500000000000LL + i * 60000LL},
                             {"type", 1 + i % 2},
                             {"body", "Message number " + std::to_string(i) + " about the weekend plans and the weather"}});
    }
    db.commit();
    db.exec("DELETE FROM sms WHERE _id % 20 = 0;");
}

void makeCalls(const std::string &path) {
    Database db(path, benchSettings());
    db.exec("PRAGMA journal_mode=OFF;");
    db.create(androiddb::calls::calllog10());
    db.begin();
    for (int i = 0; i < kCalls; ++i)
        db.insert("calls", Row{{"number", phone(i % 5000)}, {"date", 1500000000000LL + i * 600000LL}, {"duration", i % 600},
                               {"type", 1 + i % 3}, {"name", "Person " + std::to_string(i % 5000)}, {"countryiso", "DE"}});
    db.commit();
    db.exec("DELETE FROM calls WHERE _id % 20 = 0;");
}

void makeWhatsapp(const std::string &store, const std::string &contacts) {
    {
        // The inner scope ends this Database before wa.db is opened.
        Database db(store, benchSettings());
        db.exec("PRAGMA journal_mode=OFF;");
        for (const androiddb::Layout *layout :
             {&androiddb::whatsapp::jid(), &androiddb::whatsapp::chat(), &androiddb::whatsapp::message(),
              &androiddb::whatsapp::messageMedia(), &androiddb::whatsapp::groupParticipantUser()})
            db.create(*layout);
        db.begin();
        for (int i = 0; i < 2000; ++i)
            db.insert("jid", Row{{"_id", i + 1}, {"user", phone(i).substr(1)}, {"server", "s.whatsapp.net"},
                                 {"raw_string", phone(i).substr(1) + "@s.whatsapp.net"}});
        // One chat per jid, each with the jid's own id.
        db.exec("INSERT INTO chat (_id, jid_row_id) SELECT _id, _id FROM jid;");
        // Messages cycle through the 2000 chats and alternate from_me. Every tenth one is type 1
        // with no text and gets a media row below.
        for (int i = 0; i < kWhatsapp; ++i)
            db.insert("message", Row{{"chat_row_id", i % 2000 + 1}, {"from_me", i % 2}, {"key_id", "K" + std::to_string(i)},
                                     {"timestamp", 1600000000000LL + i * 1000LL}, {"message_type", i % 10 == 0 ? 1 : 0},
                                     {"text_data", i % 10 == 0 ? androiddb::Value()
                                                               : androiddb::Value("WhatsApp message " + std::to_string(i))}});
        // Media rows are derived in SQL from the type-1 messages, inside the same transaction as
        // the messages.
        db.exec("INSERT INTO message_media (message_row_id, chat_row_id, file_path, media_name) "
                "SELECT _id, chat_row_id, 'Media/IMG-' || _id || '.jpg', NULL FROM message WHERE message_type = 1;");
        db.commit();
    }
    Database db(contacts, benchSettings());
    db.exec("PRAGMA journal_mode=OFF;");
    db.create(androiddb::whatsapp::waContacts());
    db.begin();
    for (int i = 0; i < 2000; ++i)
        db.insert("wa_contacts", Row{{"jid", phone(i).substr(1) + "@s.whatsapp.net"}, {"is_whatsapp_user", 1},
                                     {"display_name", "Person " + std::to_string(i)}});
    db.commit();
}

// Counts deliveries and signals the end through a promise. onEnd may run only once, since a second
// set_value on a std::promise throws.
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
    // The future is taken before parse starts, so an onEnd that runs during parse is still caught.
    auto ended = callback->ended.get_future();
    const auto start = std::chrono::steady_clock::now();
    analysis->parse(job.files, callback, job.extra);
    ended.wait();
    // The time is taken after onEnd has fired, not when parse returns.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char line[128];
    int n = std::snprintf(line, sizeof line, "%.3f %llu %zu", seconds,
                          static_cast<unsigned long long>(callback->deliveries), analysis->getItemCount());
    // _exit skips atexit handlers and stdio flushing in the child. Exit code 1 marks a short
    // write, which the parent reports as failed.
    if (write(fd, line, static_cast<size_t>(n)) != n) _exit(1);
    _exit(0);
}

}  // namespace

int main(int argc, char **argv) {
    // Without an argument, the files go to "dbsift-bench" under the system temp directory.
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

    // The messages and WhatsApp analyses each also get a second file: contacts2.db and wa.db.
    const Job jobs[] = {{"contacts", dbsift::kAnalysisContacts, {contacts}, {}},
                        {"calls", dbsift::kAnalysisCalls, {calls}, {}},
                        {"messages", dbsift::kAnalysisMessages, {sms}, {contacts}},
                        {"whatsapp", dbsift::kAnalysisWhatsapp, {store}, {wa}}};
    std::printf("%-10s %10s %12s %12s %10s\n", "analysis", "seconds", "peak MiB", "deliveries", "chunks");
    for (const auto &job : jobs) {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) return 1;
        // Flushed before fork, so the child starts with an empty copy of stdout's buffer.
        std::fflush(stdout);
        pid_t child = fork();
        // runChild never returns, because both of its paths end in _exit.
        if (child == 0) {
            close(pipeFds[0]);
            runChild(job, pipeFds[1]);
        }
        close(pipeFds[1]);
        char line[128] = {};
        // A single read takes the child's line. The zeroed buffer and the size minus one limit
        // keep it NUL-terminated for sscanf.
        ssize_t got = read(pipeFds[0], line, sizeof line - 1);
        close(pipeFds[0]);
        int status = 0;
        rusage usage{};
        // wait4 reaps the child and fills in its rusage. ru_maxrss is in kilobytes on Linux, hence
        // the division by 1024 for MiB.
        wait4(child, &status, 0, &usage);
        // An empty read, an abnormal exit or a non-zero code marks only this job as failed; the
        // remaining jobs still run.
        if (got <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::printf("%-10s failed\n", job.name);
            continue;
        }
        double seconds = 0;
        unsigned long long deliveries = 0, chunks = 0;
        // The third field is the analysis's getItemCount, printed in the "chunks" column.
        std::sscanf(line, "%lf %llu %llu", &seconds, &deliveries, &chunks);
        std::printf("%-10s %10.2f %12.1f %12llu %10llu\n", job.name, seconds, usage.ru_maxrss / 1024.0, deliveries,
                    chunks);
    }
    return 0;
}
