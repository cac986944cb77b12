// A whole database scan of a large phone (not run by ctest):
// build/stage/bin/scan_bench [folder [divisor]]
//
// Writes the databases of a generic Android 4.3 phone (contacts2.db with
// its calls table, mmssms.db): 50,000 contacts, 50,000 calls and 200,000
// text messages, 5 % of each deleted with the deleted bytes left in the
// files. The layouts of 4.3 are those whose rows the carver reads on a
// generic phone, so the deleted rows are found and judged too. A child process writes them, so the figures below are the scan's
// alone. Then scans contacts, calls and messages through SvDataParse with a
// phone whose pulls copy those files, answering on the main thread, and
// prints the seconds of each stage, the items per second handed to the main
// thread, what was found, and the peak memory.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "SvStart.h"
#include "androiddb/Database.h"
#include "androiddb/Layouts.h"
#include "results/SvDataItem.h"
#include "results/SvResultTypes.h"
#include "scan/SvDataParse.h"

namespace {

/* The phone's size; a divisor on the command line makes a smaller one, to
 * see how the time grows with the size. */
struct PhoneSize {
    int contacts = 50000, calls = 50000, messages = 200000;
    int threads = 2000; /* conversations */
    int callers = 5000; /* numbers in the call history */
    PhoneSize dividedBy(int divisor) const
    {
        return {contacts / divisor, calls / divisor, messages / divisor, threads / divisor, callers / divisor};
    }
};
PhoneSize size;
constexpr long long kFirstDateMs = 1400000000000LL; /* 2014-05 */

constexpr const char *kContactsPath = "/data/data/com.android.providers.contacts/databases/contacts2.db";
constexpr const char *kMessagesPath = "/data/data/com.android.providers.telephony/databases/mmssms.db";

using androiddb::Database;
using androiddb::Row;

std::string phoneNumber(int i) { return "+4915" + std::to_string(100000000 + i); }

/* Every 20th row is deleted: 5 %. */
constexpr const char *kEveryTwentieth = " % 20 = 0";

androiddb::Settings settings()
{
    androiddb::Settings s;
    s.fastWrites = true;
    s.replaceExisting = true;
    s.keepDeletedBytes = true;
    s.androidMetadata = true;
    return s;
}

/* The columns a 4.3 phone fills, so rows look like a real phone's. */
Row contactData(int contact, int mimetype, const std::string &value)
{
    Row row{{"mimetype_id", mimetype}, {"raw_contact_id", contact}, {"data1", value},
};
    if (mimetype == 7) {
        row.set("data2", "Person");
        row.set("data3", std::to_string(contact));
        row.set("data10", 1);
        row.set("data11", 0);
    } else {
        row.set("data2", mimetype == 5 ? 2 : 1);
        if (mimetype == 5) {
            row.set("is_primary", 1);
            row.set("data4", value);
        }
    }
    return row;
}

Row callRow(int i)
{
    int person = i % size.callers + 1;
    std::string number = phoneNumber(person);
    return Row{{"number", number},
               {"date", kFirstDateMs + i * 600000LL},
               {"duration", i % 600},
               {"type", 1 + i % 3},
               {"new", i % 3 == 2 ? 1 : 0},
               {"name", "Person " + std::to_string(person)},
               {"numbertype", 2},
               {"countryiso", "DE"},
               {"is_read", 1},
               {"normalized_number", number},
               {"matched_number", number},
               {"formatted_number", number}};
}

Row messageRow(int i)
{
    /* Threads take turns, so every thread keeps most of its messages. */
    int thread = i % size.threads + 1;
    bool inbox = i % 2 == 1;
    long long date = kFirstDateMs + i * 60000LL;
    return Row{{"thread_id", thread},
               {"address", phoneNumber(thread)},
               {"date", date},
               {"date_sent", inbox ? date - 4000 : 0},
               {"protocol", inbox ? androiddb::Value(0) : androiddb::Value()},
               {"read", 1},
               {"status", -1},
               {"type", inbox ? 1 : 2},
               {"reply_path_present", inbox ? androiddb::Value(0) : androiddb::Value()},
               {"body", "Message " + std::to_string(i) + " about the weekend plans and the weather"},
               {"service_center", inbox ? androiddb::Value("+491770610000") : androiddb::Value()},
               {"locked", 0},
               {"error_code", 0},
               {"seen", 1}};
}

void writeContactsAndCalls(const std::string &path)
{
    Database db(path, settings());
    db.create(androiddb::contacts::mimetypes());
    db.exec(androiddb::contacts::fixedMimetypesSql());
    db.create(androiddb::contacts::rawContacts44());
    db.create(androiddb::contacts::data40());
    db.create(androiddb::calls::calls40());
    db.exec("CREATE INDEX data_raw_contact_id ON data (raw_contact_id);");
    db.begin();
    for (int i = 1; i <= size.contacts; i++) {
        std::string name = "Person " + std::to_string(i);
        db.insert("raw_contacts", Row{{"_id", i}, {"account_id", 1}, {"contact_id", i}, {"aggregation_needed", 0},
                                      {"display_name", name}, {"display_name_alt", std::to_string(i) + ", Person"},
                                      {"display_name_source", 40}, {"sort_key", name}, {"phonebook_label", "P"},
                                      {"phonebook_bucket", 16}});
        db.insert("data", contactData(i, 7, name));
        db.insert("data", contactData(i, 5, phoneNumber(i)));
        if (i % 2 == 0)
            db.insert("data", contactData(i, 1, "person" + std::to_string(i) + "@example.org"));
    }
    for (int i = 1; i <= size.calls; i++)
        db.insert("calls", callRow(i));
    db.commit();
    db.exec(std::string("DELETE FROM data WHERE raw_contact_id") + kEveryTwentieth + ";" +
            "DELETE FROM raw_contacts WHERE _id" + kEveryTwentieth + ";" + "DELETE FROM calls WHERE _id" +
            kEveryTwentieth + ";");
}

void writeMessages(const std::string &path)
{
    Database db(path, settings());
    db.create(androiddb::sms::sms40());
    db.create(androiddb::sms::threads40());
    db.create(androiddb::sms::canonicalAddresses());
    db.begin();
    for (int t = 1; t <= size.threads; t++) {
        db.insert("canonical_addresses", Row{{"_id", t}, {"address", phoneNumber(t)}});
        db.insert("threads", Row{{"_id", t}, {"recipient_ids", std::to_string(t)}});
    }
    for (int i = 1; i <= size.messages; i++)
        db.insert("sms", messageRow(i));
    db.commit();
    /* Every 20th message of each thread, spread over the table. */
    db.exec("DELETE FROM sms WHERE (_id / " + std::to_string(size.threads) + " + _id)" + kEveryTwentieth + ";");
}

/* In a child process, so its memory is not counted as the scan's. */
bool writeDatabases(const QString &folder)
{
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        try {
            writeContactsAndCalls((folder + "/contacts2.db").toStdString());
            writeMessages((folder + "/mmssms.db").toStdString());
        } catch (const std::exception &e) {
            std::fprintf(stderr, "writing the databases failed: %s\n", e.what());
            _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

/* A generic Android 4.3 phone whose databases are the generated files;
 * its calls are in the contacts database, so it has no separate call log. */
class GeneratedPhone : public SvScanDevice {
public:
    explicit GeneratedPhone(QString folder) : folder_(std::move(folder)) {}
    int initialize() override { return 0; }
    int romType() const override { return 17; }
    double versionDouble() const override { return 4.3; }
    int contactDbPath(QString *path) override { return *path = kContactsPath, 0; }
    int logsPath(QString *) override { return -1; }
    int smsDbPath(QString *path) override { return *path = kMessagesPath, 0; }
    int pullFile(const QString &phonePath, const QString &localPath) override
    {
        QString source = folder_ + '/' + QFileInfo(phonePath).fileName();
        if (!QFileInfo(source).isFile())
            return -1;
        QFile::remove(localPath);
        return QFile::copy(source, localPath) ? 0 : -1;
    }
    int pullWhatsDir(const QString &) override { return -1; }
    QVector<MediaInfo> listPhotos() override { return {}; }
    QVector<MediaInfo> listVideos() override { return {}; }
    QVector<MediaInfo> listMusics() override { return {}; }
    std::unique_ptr<SvScanRecover> makeRecover() override { return nullptr; }

private:
    QString folder_;
};

using Clock = std::chrono::steady_clock;

double secondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

struct Found {
    long existing = 0, deleted = 0;
};

const char *stageName(unsigned type)
{
    switch (type) {
    case SvResultContact: return "contacts";
    case SvResultCall: return "calls";
    case SvResultMessages: return "messages";
    default: return "other";
    }
}

/* Counts the hand-overs of each stage and prints a stage's figures as soon
 * as the next stage hands over its first item (or the scan ends). A stage
 * runs from the previous stage's last hand-over (the scan's start for the
 * first) to its own last: pulls, analysis and hand-overs. */
class Counter : public DataParseDelegate {
public:
    void onBegin() override { stageStart_ = Clock::now(); }
    void onReceive(unsigned type, const SvDataItemPtr &item, float, int) override
    {
        if (!item)
            return;
        auto now = Clock::now();
        if (type != stage_.type) {
            if (stage_.handOvers)
                printStage();
            stage_ = Stage{type, now, now, 0, {}};
        }
        stage_.handOvers++;
        stage_.last = now;
        stage_.items.push_back(item);
    }
    void onEnd() override
    {
        if (stage_.handOvers)
            printStage();
        ended = true;
    }

    static void printHeader()
    {
        std::printf("%-10s %9s %15s %11s %13s %10s %10s\n", "stage", "seconds", "first hand-over", "hand-overs",
                    "hand-overs/s", "existing", "deleted");
    }

    bool ended = false;
    long handOvers = 0;
    Found all;

private:
    struct Stage {
        unsigned type = SvResultProgress;
        Clock::time_point first, last;
        long handOvers = 0;
        std::vector<SvDataItemPtr> items;
    };

    /* A conversation counts its messages; a carved conversation's
     * messages are all deleted. Hand-overs per second are those between
     * the stage's first and last. */
    void printStage()
    {
        Found found;
        for (const SvDataItemPtr &item : stage_.items) {
            auto conversation = std::dynamic_pointer_cast<MessagesInfo>(item);
            long items = conversation ? conversation->messages().size() : 1;
            (item->isDeleted() ? found.deleted : found.existing) += items;
        }
        double handing = secondsBetween(stage_.first, stage_.last);
        std::printf("%-10s %9.2f %15.2f %11ld %13.0f %10ld %10ld\n", stageName(stage_.type),
                    secondsBetween(stageStart_, stage_.last), secondsBetween(stageStart_, stage_.first),
                    stage_.handOvers, handing > 0 ? stage_.handOvers / handing : 0, found.existing, found.deleted);
        std::fflush(stdout);
        handOvers += stage_.handOvers;
        all.existing += found.existing;
        all.deleted += found.deleted;
        stageStart_ = stage_.last;
    }

    Stage stage_;
    Clock::time_point stageStart_;
};

double peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir temporary;
    QString folder = argc > 1 && argv[1][0] ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    if (argc > 2)
        size = size.dividedBy(std::max(1, std::atoi(argv[2])));
    QDir().mkpath(folder);
    auto writeStart = Clock::now();
    if (!writeDatabases(folder))
        return 1;
    std::printf("wrote %d contacts, %d calls, %d messages (5 %% deleted) in %.1f s into %s\n", size.contacts,
                size.calls, size.messages, secondsBetween(writeStart, Clock::now()), qPrintable(folder));

    QCoreApplication app(argc, argv);
    SvStart::applicationStarted();
    SvDataParse::setDevice(std::make_shared<GeneratedPhone>(folder));
    double peakBefore = peakMiB();

    auto counter = std::make_shared<Counter>();
    Counter::printHeader();
    auto start = Clock::now();
    SvDataParse::startParse(SvScanContacts | SvScanCallHistory | SvScanMessages, counter);
    /* The main thread waits in its event loop, as a window would. */
    QTimer finished;
    QObject::connect(&finished, &QTimer::timeout, [&] {
        if (counter->ended && !SvDataParse::isRunning())
            app.quit();
    });
    finished.start(20);
    app.exec();
    double total = secondsBetween(start, Clock::now());

    std::printf("%-10s %9.2f %15s %11ld %13.0f %10ld %10ld\n", "whole scan", total, "", counter->handOvers,
                total > 0 ? counter->handOvers / total : 0, counter->all.existing, counter->all.deleted);
    std::printf("(messages are handed over as conversations, counted by the messages inside them)\n");
    std::printf("\npeak memory: %.1f MiB (%.1f MiB before the scan)\n", peakMiB(), peakBefore);
    SvDataParse::setDevice(nullptr);
    return 0;
}
