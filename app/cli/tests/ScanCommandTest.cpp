// "phone-salvage-cli scan" against demo phones through the real adb. What
// the scan finds is checked against the analyses run straight on the
// phone's own database files (the "sift" tool).
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QTemporaryDir>

#include <csignal>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "PhoneSimFixture.h"

namespace {

// Path of a program built into the stage folder's bin: the CLI under test or the sift tool.
std::string stageProgram(const char *name)
{
    return phonesim::stageDir() + "/bin/" + name;
}

// Options go after "scan"; the default limit of 180000 ms, three minutes, is for whole scans,
// while the refused cases pass 60000.
phonesim::CommandResult scan(const std::vector<std::string> &options, int timeoutMs = 180000)
{
    std::vector<std::string> argv = {stageProgram("phone-salvage-cli"), "scan"};
    argv.insert(argv.end(), options.begin(), options.end());
    return phonesim::runCommand(argv, {}, timeoutMs);
}

/* A simulated demo phone of the given profile, attached through adb. */
phonesim::SimulatedPhone &addDemoPhone(phonesim::PhoneSimFixture &sim, const std::string &profile)
{
    phonesim::PhoneOptions options;
    options.profile = profile;
    return sim.addPhone(options);
}

// Counts for one category, existing and deleted, compared with the "existing" and "deleted" values
// of the scan's summary.
struct Expected {
    int existing = 0;
    int deleted = 0;
};

// How sift's existing lines are counted: every line, distinct records, or distinct records with at
// least one non-empty message text.
enum class Count { Deliveries, Records, RecordsWithText };

/* What one analysis finds in the phone's own files, existing and deleted.
 * Calls are never merged: every delivery is one. Contacts and
 * conversations are delivered again as they grow: they count once, by
 * their identifying fields; WhatsApp conversations once they hold a
 * message with text, as the screen shows them. */
Expected sift(const std::vector<std::string> &arguments, Count count)
{
    std::vector<std::string> argv = {stageProgram("sift")};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    auto result = phonesim::runCommand(argv, {}, 120000);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    QSet<QString> existing;
    int existingDeliveries = 0, deletedDeliveries = 0;
    // sift prints one JSON object per line; empty or unparsable lines give an empty object and are
    // skipped, as is the summary line.
    for (const QByteArray &line : QByteArray::fromStdString(result.out).split('\n')) {
        QJsonObject record = QJsonDocument::fromJson(line).object();
        if (record.isEmpty() || record.contains("summary"))
            continue;
        // Deleted records count one per line whatever the mode, and are never merged.
        if (record.value("isDeleted").toBool()) {
            deletedDeliveries++;
            continue;
        }
        existingDeliveries++;
        if (count == Count::RecordsWithText) {
            bool text = false;
            // text stays true once any message of the conversation has non-empty text.
            for (const auto &message : record.value("contexts").toArray())
                text = text || !message.toObject().value("context").toString().isEmpty();
            if (!text)
                continue;
        }
        /* Conversations grow between deliveries: the messages are not part of
         * what identifies one, and contacts are delivered again as their
         * entries arrive. */
        record.remove("contexts");
        record.remove("addressInfo");
        // QJsonObject keeps its keys sorted, so two deliveries with the same remaining fields give
        // the same compact text and the set keeps one; two lines of one contact, the second with
        // one more address, count 1 under Records and 2 under Deliveries.
        existing.insert(QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)));
    }
    return {count == Count::Deliveries ? existingDeliveries : int(existing.size()), deletedDeliveries};
}

QJsonObject categoriesOf(const phonesim::CommandResult &result)
{
    // The per-category counts of the scan's JSON summary; an empty object when standard output is
    // not a JSON object.
    return QJsonDocument::fromJson(QByteArray::fromStdString(result.out)).object().value("categories").toObject();
}

// A demo profile, and the --rom and --version values that sift must be given to read that
// profile's files.
struct ProfileCase {
    const char *profile;
    const char *rom;
    const char *version;
};

class ScanDatabases : public ::testing::TestWithParam<ProfileCase> {};

/* The first of the phone paths that exists on the phone, as a host path;
 * the empty text when none does. */
std::string firstExisting(const phonesim::SimulatedPhone &phone, std::initializer_list<const char *> paths)
{
    // Paths are tried in the given order and checked against the host copy of the phone's files.
    for (const char *path : paths)
        if (access(phone.hostPath(path).c_str(), F_OK) == 0)
            return phone.hostPath(path);
    return {};
}

TEST_P(ScanDatabases, AsTheAnalysesFindThemInThePhonesOwnFiles)
{
    const ProfileCase &p = GetParam();
    phonesim::PhoneSimFixture sim;
    auto &phone = addDemoPhone(sim, p.profile);
    std::string contacts = phone.hostPath("/data/data/com.android.providers.contacts/databases/contacts2.db");
    // The call log and the message database can sit at either path; when neither exists the path
    // stays empty and is dropped from sift's arguments.
    std::string callLog = firstExisting(phone, {"/data/data/com.android.providers.contacts/databases/calllog.db",
                                                "/data/data/com.sec.android.provider.logsprovider/databases/logs.db"});
    std::string sms = firstExisting(phone, {"/data/data/com.android.providers.telephony/databases/mmssms.db",
                                            "/data/user_de/0/com.android.providers.telephony/databases/mmssms.db"});
    std::string whatsApp = phone.hostPath("/data/data/com.whatsapp/databases/");

    /* The program's temporary folder, to see what it leaves behind. */
    QTemporaryDir temporary;
    // TMPDIR is changed in this process only around the scan, because the program started here
    // inherits it; afterwards the earlier value is put back.
    std::string previous = getenv("TMPDIR") ? getenv("TMPDIR") : "";
    setenv("TMPDIR", temporary.path().toUtf8().constData(), 1);
    auto result = scan({"--json", "--categories", "contacts,calls,messages,whatsapp"});
    previous.empty() ? unsetenv("TMPDIR") : setenv("TMPDIR", previous.c_str(), 1);
    ASSERT_EQ(result.exitCode, 0) << result.output();
    // Any file the scan leaves in its temporary folder fails the test, including hidden files and
    // files in subfolders; the message, with its next(), is evaluated only on failure, so there is
    // always an entry to name.
    QDirIterator left(temporary.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    EXPECT_FALSE(left.hasNext()) << "the phone's data is not left behind: " << left.next().toStdString();
    QJsonObject found = categoriesOf(result);
    ASSERT_FALSE(found.isEmpty()) << result.out;
    // The summary also names the scanned phone by its serial.
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(result.out)).object().value("serial").toString().toStdString(),
              phone.serial());

    std::vector<std::string> device = {"--rom", p.rom, "--version", p.version};
    // Builds sift arguments as kind, --rom, --version, then the files; empty paths from
    // firstExisting are skipped, while "--extra" passes through as an ordinary argument.
    auto analysis = [&](const char *kind, std::vector<std::string> files) {
        std::vector<std::string> arguments = {kind};
        arguments.insert(arguments.end(), device.begin(), device.end());
        for (auto &file : files)
            if (!file.empty())
                arguments.push_back(file);
        return arguments;
    };
    struct Case {
        const char *category;
        Expected expected;
    };
    // The call analysis gets the contacts database too, and the call log only when one exists;
    // messages and WhatsApp get their second database after --extra.
    Case cases[] = {
        {"contacts", sift(analysis("contacts", {contacts}), Count::Records)},
        {"calls", sift(analysis("calls", {contacts, callLog}), Count::Deliveries)},
        {"messages", sift(analysis("messages", {sms, "--extra", contacts}), Count::Records)},
        {"whatsapp", sift(analysis("whatsapp", {whatsApp + "msgstore.db", "--extra", whatsApp + "wa.db"}),
                          Count::RecordsWithText)},
    };
    for (const Case &c : cases) {
        QJsonObject counts = found.value(c.category).toObject();
        // Each analysis must find something, so the equality below cannot pass on two empty
        // results.
        EXPECT_GT(c.expected.existing, 0) << c.category;
        // toInt(-1) makes a missing count fail instead of matching zero.
        EXPECT_EQ(counts.value("existing").toInt(-1), c.expected.existing) << c.category;
        /* The filter drops carved noise and duplicates; what it keeps is
         * among what the carver reached. */
        EXPECT_LE(counts.value("deleted").toInt(-1), c.expected.deleted) << c.category;
    }
    // WhatsApp media is reported although only whatsapp was asked for, while gallery, which was
    // not asked for, must be absent.
    EXPECT_GT(found.value("whatsappMedia").toObject().value("existing").toInt(), 0) << result.out;
    EXPECT_FALSE(found.contains("gallery")) << "only the chosen categories are listed";
}

// Each profile runs the whole comparison with its own sift options.
INSTANTIATE_TEST_SUITE_P(Profiles, ScanDatabases,
                         ::testing::Values(ProfileCase{"samsung-4.4", "14", "4.4"},
                                           ProfileCase{"generic-6.0", "17", "6.0"},
                                           ProfileCase{"xiaomi-10", "0", "10"},
                                           ProfileCase{"generic-13", "17", "13"}),
                         [](const auto &info) { return std::to_string(info.index); });

TEST(ScanCommand, DeletedContactsOfASamsungPhone)
{
    phonesim::PhoneSimFixture sim;
    addDemoPhone(sim, "samsung-4.4");
    auto result = scan({"--json", "--categories", "contacts"});
    ASSERT_EQ(result.exitCode, 0) << result.output();
    // The samsung-4.4 demo phone holds deleted contacts, and the scan must report some.
    EXPECT_GT(categoriesOf(result).value("contacts").toObject().value("deleted").toInt(), 0) << result.out;
}

TEST(ScanCommand, MediaOfThePhoneExistingAndDeleted)
{
    phonesim::PhoneSimFixture sim;
    addDemoPhone(sim, "generic-6.0");

    auto result = scan({"--json", "--categories", "gallery,audio,videos,documents"});
    ASSERT_EQ(result.exitCode, 0) << result.output();
    QJsonObject found = categoriesOf(result);
    // Gallery, audio and videos must each hold existing files; documents may have none, but the
    // four together must report at least one deleted file.
    for (const char *category : {"gallery", "audio", "videos"})
        EXPECT_GT(found.value(category).toObject().value("existing").toInt(), 0) << category << result.out;
    int deleted = 0;
    for (const char *category : {"gallery", "audio", "videos", "documents"})
        deleted += found.value(category).toObject().value("deleted").toInt();
    EXPECT_GT(deleted, 0) << "the storage image holds deleted files\n" << result.out;
}

/* Every byte string a phone holds: its files, and its storage images, where
 * deleted files are found. */
std::vector<QByteArray> phoneContents(const phonesim::SimulatedPhone &phone)
{
    // Reads every file under the phone's folder whole into memory, hidden files and subfolders
    // included; files that cannot be opened are skipped.
    std::vector<QByteArray> contents;
    QDirIterator files(QString::fromStdString(phone.directory()), QDir::Files | QDir::Hidden,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            contents.push_back(file.readAll());
    }
    return contents;
}

class ScanExport : public ::testing::TestWithParam<const char *> {};

TEST_P(ScanExport, WritesTheFoundItemsAndCopiesEveryMediaFileWhole)
{
    phonesim::PhoneSimFixture sim;
    auto &phone = addDemoPhone(sim, GetParam());
    QTemporaryDir parent;
    ASSERT_TRUE(parent.isValid());

    // Without --categories; the export goes into a new folder inside parent, whose path the
    // summary gives as exportFolder.
    auto result = scan({"--json", "--export", parent.path().toStdString()});
    ASSERT_EQ(result.exitCode, 0) << result.output();
    QJsonObject summary = QJsonDocument::fromJson(QByteArray::fromStdString(result.out)).object();
    QDir folder(summary.value("exportFolder").toString());
    ASSERT_TRUE(folder.exists()) << result.out;
    // Canonical paths are compared, so that a symbolic link in the temporary path does not make
    // the same folder look different.
    EXPECT_EQ(QFileInfo(folder.path()).dir().canonicalPath(), QDir(parent.path()).canonicalPath());
    EXPECT_TRUE(folder.dirName().startsWith("PSV_Export_")) << folder.path().toStdString();
    EXPECT_EQ(summary.value("filesFailed").toInt(), 0) << result.output();

    /* One "Name:" block per contact found, existing or deleted. */
    QJsonObject contacts = summary.value("categories").toObject().value("contacts").toObject();
    QFile contactsText(folder.filePath("contacts.txt"));
    ASSERT_TRUE(contactsText.open(QIODevice::ReadOnly));
    int names = 0;
    // A line counts only if it is exactly "Name:", which is one per contact block.
    for (const QByteArray &line : contactsText.readAll().split('\n'))
        names += line == "Name:";
    EXPECT_EQ(names, contacts.value("existing").toInt() + contacts.value("deleted").toInt());
    // The text files for calls, messages and WhatsApp messages must exist, whatever they hold.
    for (const char *text : {"callHistory.txt", "messages.txt", "messagesWhatsapp.txt"})
        EXPECT_TRUE(folder.exists(text)) << text;

    /* Every media file is a whole copy of a file of the phone, or of a
     * deleted file's bytes in its storage. */
    const std::vector<QByteArray> sources = phoneContents(phone);
    int media = 0;
    // Every file that is not .txt counts as a media file.
    for (const QFileInfo &entry : folder.entryInfoList(QDir::Files)) {
        if (entry.suffix() == "txt")
            continue;
        media++;
        QFile file(entry.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        ASSERT_FALSE(bytes.isEmpty()) << entry.fileName().toStdString();
        bool whole = false;
        // A copy is whole when it equals a phone file or lies inside a larger one, such as a
        // storage image where a deleted file's bytes are found.
        for (const QByteArray &source : sources)
            whole = whole || source == bytes || (source.size() > bytes.size() && source.contains(bytes));
        EXPECT_TRUE(whole) << entry.fileName().toStdString();
    }
    int found = 0;
    for (const char *category : {"gallery", "audio", "videos", "documents", "whatsappMedia"}) {
        QJsonObject counts = summary.value("categories").toObject().value(category).toObject();
        found += counts.value("existing").toInt() + counts.value("deleted").toInt();
    }
    // The number of media files must equal the media items found, existing and deleted, across the
    // five media categories.
    EXPECT_EQ(media, found);
}

INSTANTIATE_TEST_SUITE_P(Profiles, ScanExport,
                         ::testing::Values("samsung-4.4", "generic-6.0", "xiaomi-10", "generic-13"),
                         [](const auto &info) {
                             // gtest names allow only letters, digits and underscores, so
                             // "samsung-4.4" becomes "samsung_4_4".
                             std::string name = info.param;
                             for (char &c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

/* The program running on its own: its standard error is read as it comes,
 * so the test can act on the progress it shows. */
class RunningScan {
public:
    // Starts the scan with its standard output and standard error on two pipes; the caller reads
    // progress with waitForError, may interrupt, and calls finish for the exit code, and the
    // destructor kills a child that finish never reaped.
    explicit RunningScan(const std::vector<std::string> &options)
    {
        std::vector<std::string> argv = {stageProgram("phone-salvage-cli"), "scan"};
        argv.insert(argv.end(), options.begin(), options.end());
        // If either pipe fails, the constructor throws before any process is started.
        if (pipe(out_) != 0 || pipe(err_) != 0)
            throw std::runtime_error("pipe");
        pid_ = fork();
        // In the child both streams go to the pipes' write ends and all four original descriptors
        // are closed, so only the parent holds the read ends.
        if (pid_ == 0) {
            dup2(out_[1], STDOUT_FILENO);
            dup2(err_[1], STDERR_FILENO);
            close(out_[0]), close(err_[0]), close(out_[1]), close(err_[1]);
            std::vector<char *> args;
            // execv needs non-const char pointers, which the local argv copy provides; the list
            // must end with a null pointer.
            for (auto &a : argv)
                args.push_back(a.data());
            args.push_back(nullptr);
            execv(args[0], args.data());
            // Reached only if execv fails; _exit leaves the child with code 127 without running
            // the test's destructors or atexit handlers.
            _exit(127);
        }
        // The parent closes its write ends, so a read returns end of file once the child has
        // closed its own.
        close(out_[1]);
        close(err_[1]);
    }
    ~RunningScan()
    {
        // status_ stays -1 until finish has reaped the child; otherwise the child is killed and
        // reaped here.
        if (pid_ > 0 && status_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(out_[0]);
        close(err_[0]);
    }
    /* Reads standard error until it holds `text`; false at its end or
     * after the time given. */
    bool waitForError(const std::string &text, int timeoutMs = 120000)
    {
        // Each round waits up to timeoutMs for new bytes, so the whole wait can exceed it while
        // bytes keep arriving without the text.
        while (err.find(text) == std::string::npos) {
            pollfd fd{err_[0], POLLIN, 0};
            if (poll(&fd, 1, timeoutMs) <= 0)
                return false;
            char buffer[4096];
            ssize_t n = read(err_[0], buffer, sizeof buffer);
            // End of file or a read error ends the wait with false.
            if (n <= 0)
                return false;
            err.append(buffer, size_t(n));
        }
        return true;
    }
    // SIGINT is the signal Ctrl-C sends on a terminal.
    void interrupt() { kill(pid_, SIGINT); }
    /* Waits for the end; the exit code. */
    int finish()
    {
        char buffer[4096];
        // Standard output is read to its end first, then standard error, each until the child
        // closes it.
        for (ssize_t n; (n = read(out_[0], buffer, sizeof buffer)) > 0;)
            out.append(buffer, size_t(n));
        for (ssize_t n; (n = read(err_[0], buffer, sizeof buffer)) > 0;)
            err.append(buffer, size_t(n));
        int status = 0;
        waitpid(pid_, &status, 0);
        // A normal exit gives its code; a signal gives 128 plus its number, as shells report it,
        // so SIGINT gives 130.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return status_;
    }
    std::string out, err;

private:
    pid_t pid_ = -1;
    int out_[2] = {-1, -1}, err_[2] = {-1, -1};
    int status_ = -1;
};

TEST(ScanCommand, CtrlCStopsTheScanAndKeepsWhatWasFound)
{
    phonesim::PhoneSimFixture sim;
    addDemoPhone(sim, "generic-6.0");

    // Without --categories; the scan is interrupted once, after the first progress line.
    RunningScan scan({"--json"});
    /* Off a terminal the progress comes as whole lines. */
    ASSERT_TRUE(scan.waitForError("left\n")) << scan.err;
    scan.interrupt();
    // One interrupt still ends with 130, yet the summary is printed, marked stopped, and holds the
    // contacts category.
    EXPECT_EQ(scan.finish(), 130) << scan.err;
    QJsonObject summary = QJsonDocument::fromJson(QByteArray::fromStdString(scan.out)).object();
    EXPECT_TRUE(summary.value("stopped").toBool()) << scan.out;
    EXPECT_TRUE(summary.value("categories").toObject().contains("contacts")) << scan.out;
    EXPECT_NE(scan.err.find("Stopping the scan"), std::string::npos) << scan.err;
}

TEST(ScanCommand, ASecondCtrlCEndsAtOnce)
{
    phonesim::PhoneSimFixture sim;
    addDemoPhone(sim, "generic-6.0");

    // Only the gallery is scanned; the second interrupt comes after the program has said it is
    // stopping, and it must end the program with 130 too.
    RunningScan scan({"--json", "--categories", "gallery"});
    ASSERT_TRUE(scan.waitForError("left\n")) << scan.err;
    scan.interrupt();
    ASSERT_TRUE(scan.waitForError("Stopping the scan")) << scan.err;
    scan.interrupt();
    EXPECT_EQ(scan.finish(), 130) << scan.err;
}

// addPhone false leaves the simulator without a phone; rooted applies only when a phone is added.
struct RefusedCase {
    const char *what;
    bool rooted;
    bool addPhone;
    std::vector<std::string> options;
    int exitCode;
    const char *message;
};

class ScanRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ScanRefused, ClearMessageAndExitCode)
{
    const RefusedCase &c = GetParam();
    phonesim::PhoneSimFixture sim;
    if (c.addPhone) {
        phonesim::PhoneOptions options;
        options.rooted = c.rooted;
        sim.addPhone(options);
    }
    auto result = scan(c.options, 60000);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.output();
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    // A refused scan prints nothing on standard output.
    EXPECT_TRUE(result.out.empty()) << result.out;
}

// Usage errors exit 1 even with no phone attached, so arguments are checked before any phone is
// looked for; no phone or an unknown serial gives 2, an unrooted phone 4.
INSTANTIATE_TEST_SUITE_P(
    Phones, ScanRefused,
    ::testing::Values(RefusedCase{"no phone", true, false, {"--json"}, 2, "No phone found."},
                      RefusedCase{"not rooted", false, true, {"--json"}, 4, "not rooted"},
                      RefusedCase{"unknown serial", true, true, {"--serial", "127.0.0.1:1"}, 2, "127.0.0.1:1"},
                      RefusedCase{"unknown category", true, false, {"--categories", "contacts,photos"}, 1, "Usage:"},
                      RefusedCase{"bad selection", true, false, {"--select", "some"}, 1, "Usage:"}),
    [](const auto &info) { return std::to_string(info.index); });

} // namespace
