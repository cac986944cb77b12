// The scan orchestrator over a scripted phone: a demo phone's folder
// stands for the phone's files, and the device-side search is played by
// the test. Real analyses run over the pulled databases.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <vector>

#include "PhoneSimFixture.h"
#include "SvStart.h"
#include "device/SvConnectState.h"
#include "platform/SvNotificationCenter.h"
#include "results/SvMediaItem.h"
#include "results/SvResultTypes.h"
#include "scan/SvDataParse.h"

namespace {

// All four database stages, as opposed to the media stages below.
constexpr uint32_t kDatabases = SvScanContacts | SvScanCallHistory | SvScanMessages | SvScanWhatsApp;
constexpr uint32_t kMedia = SvScanGallery | SvScanAudio | SvScanVideos | SvScanDocuments;

/* The device-side search as the test plays it: reports the files it was
 * given, sets its counters, then runs until stopped or released. */
class ScriptedRecover : public SvScanRecover {
public:
    // One Script is shared by the test and every ScriptedRecover the phone makes. The test thread
    // changes the counters and flags while startScan may be blocked on another thread, hence the
    // atomics and the mutex with its condition variable.
    struct Script {
        int initializeResult = 0;
        std::vector<std::pair<QString, unsigned>> finds; /* source file, FindType */
        bool holdUntilReleased = false;
        std::atomic<int64_t> pass{0}, total{0};
        std::mutex mutex;
        std::condition_variable cv;
        bool released = false, stopped = false;
        std::atomic<bool> scanning{false}, made{false};
        std::atomic<int> pauses{0}, resumes{0};
    };
    // `made` lets the test tell whether the scan ever created a device-side search.
    explicit ScriptedRecover(std::shared_ptr<Script> script) : script_(std::move(script)) { script_->made = true; }
    int initialize() override { return script_->initializeResult; }
    void setInfo(const QString &folder, int, std::shared_ptr<SvRecoverTarget> target) override
    {
        folder_ = folder;
        target_ = std::move(target);
    }
    // Copies each scripted find into the target folder and reports it through onFind. Then it
    // blocks until released or stopped, but only when holdUntilReleased is set; otherwise it
    // returns at once.
    int startScan() override
    {
        script_->scanning = true;
        for (const auto &[source, type] : script_->finds) {
            QString copy = folder_ + QFileInfo(source).fileName();
            QFile::copy(source, copy);
            target_->onFind(copy, type);
        }
        std::unique_lock<std::mutex> lock(script_->mutex);
        // The predicate covers a release or stop that happens before the wait begins, as well as
        // spurious wakeups.
        script_->cv.wait(lock, [&] { return !script_->holdUntilReleased || script_->released || script_->stopped; });
        script_->scanning = false;
        return 0;
    }
    int stopScan() override
    {
        // Setting `stopped` under the mutex before notifying ensures a waiting startScan sees it.
        std::lock_guard<std::mutex> lock(script_->mutex);
        script_->stopped = true;
        script_->cv.notify_all();
        return 0;
    }
    // The comma operator counts the call and returns 0.
    int pauseScan() override { return ++script_->pauses, 0; }
    int resumeScan() override { return ++script_->resumes, 0; }
    int64_t pass() const override { return script_->pass; }
    int64_t total() const override { return script_->total; }
    int filesNotPulled() const override { return 0; }

private:
    std::shared_ptr<Script> script_;
    QString folder_;
    std::shared_ptr<SvRecoverTarget> target_;
};

/* A phone whose files are a folder on this computer. */
class ScriptedPhone : public SvScanDevice {
public:
    // Each phone path is read as root_ followed by that path, so the demo phone's folder stands in
    // for the device.
    explicit ScriptedPhone(QString root) : root_(std::move(root)) {}
    int initializeResult = 0;
    std::shared_ptr<ScriptedRecover::Script> recover = std::make_shared<ScriptedRecover::Script>();
    std::atomic<int> listings{0};

    int initialize() override { return initializeResult; }
    int romType() const override { return 14; }
    double versionDouble() const override { return 4.4; }
    // Each database path is reported only when the demo folder holds that file, and otherwise the
    // call returns -1.
    int contactDbPath(QString *path) override
    {
        return found("/data/data/com.android.providers.contacts/databases/contacts2.db", path);
    }
    int logsPath(QString *path) override
    {
        return found("/data/data/com.sec.android.provider.logsprovider/databases/logs.db", path);
    }
    int smsDbPath(QString *path) override
    {
        return found("/data/data/com.android.providers.telephony/databases/mmssms.db", path);
    }
    int pullFile(const QString &phonePath, const QString &localPath) override
    {
        // The old file is removed first because QFile::copy does not overwrite an existing file.
        QFile::remove(localPath);
        return QFile::copy(root_ + phonePath, localPath) ? 0 : -1;
    }
    // Mirrors the WhatsApp Media tree under localFolder, creating subfolders as needed. It returns
    // -1 when the demo has no such folder.
    int pullWhatsDir(const QString &localFolder) override
    {
        QString source = root_ + QStringLiteral("/sdcard/WhatsApp/Media");
        if (!QFileInfo(source).isDir())
            return -1;
        QDirIterator files(source, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QString path = files.next();
            QString target = localFolder + path.mid(source.size());
            QDir().mkpath(QFileInfo(target).path());
            QFile::copy(path, target);
        }
        return 0;
    }
    // Always lists one fixed photo, whatever files exist. `listings` counts calls to any of the
    // three listings, so the mask test can tell whether a listing ran.
    QVector<MediaInfo> listPhotos() override
    {
        listings++;
        MediaInfo photo;
        photo.path = QStringLiteral("/sdcard/DCIM/Camera/listed.jpg");
        photo.name = QStringLiteral("listed.jpg");
        return {photo};
    }
    QVector<MediaInfo> listVideos() override { return listings++, QVector<MediaInfo>(); }
    QVector<MediaInfo> listMusics() override { return listings++, QVector<MediaInfo>(); }
    // Each search shares the phone's Script, so settings made before startParse apply to it.
    std::unique_ptr<SvScanRecover> makeRecover() override { return std::make_unique<ScriptedRecover>(recover); }

private:
    int found(const QString &phonePath, QString *path)
    {
        if (!QFileInfo::exists(root_ + phonePath))
            return -1;
        *path = phonePath;
        return 0;
    }
    QString root_;
};

struct Report {
    unsigned type;
    SvDataItemPtr item;
    float progress;
    int remainTime;
};

// Records every delivery in order. onBegin can pause the scan at once, so a test can catch the
// chain before its first stage.
class Recorder : public DataParseDelegate {
public:
    void onBegin() override
    {
        begins++;
        if (pauseAtBegin)
            SvDataParse::pauseParse();
    }
    bool pauseAtBegin = false;
    // `onEach` lets a test act, for example stop the scan, at the moment a given item arrives.
    void onReceive(unsigned type, const SvDataItemPtr &item, float progress, int remainTime) override
    {
        reports.push_back({type, item, progress, remainTime});
        if (onEach)
            onEach(reports.back());
    }
    void onEnd() override
    {
        ends++;
        reportsAtEnd = reports.size();
    }
    std::vector<SvDataItemPtr> items(unsigned type) const
    {
        std::vector<SvDataItemPtr> found;
        for (const Report &r : reports)
            if (r.type == type)
                found.push_back(r.item);
        return found;
    }
    std::vector<Report> reports;
    std::function<void(const Report &)> onEach;
    int begins = 0, ends = 0;
    size_t reportsAtEnd = 0;
};

/* Answers the scan on the main thread until `done` holds. */
bool pumpUntil(const std::function<bool()> &done, int timeoutMs = 60000)
{
    // Runs the main event loop in slices of up to 5 ms, so queued deliveries reach the Recorder.
    // It returns false if `done` is still false after timeoutMs.
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

/* Until the scan has ended and none of its work runs any more. */
bool finishes(const Recorder &recorder, int timeoutMs = 60000)
{
    // Waits for both the end report and the worker to have stopped, since onEnd alone does not
    // prove that no work still runs.
    return pumpUntil([&] { return recorder.ends > 0 && !SvDataParse::isRunning(); }, timeoutMs);
}

/* Until the ticker has reported `count` times more. */
bool ticks(const Recorder &recorder, size_t count)
{
    // Counts only progress reports that arrive after the call, so earlier ticks do not count
    // toward `count`.
    size_t from = recorder.reports.size();
    return pumpUntil([&] {
        size_t n = 0;
        for (size_t i = from; i < recorder.reports.size(); i++)
            n += recorder.reports[i].type == SvResultProgress;
        return n >= count;
    });
}

class Scan : public ::testing::Test {
protected:
    // A 20 ms tick interval keeps the ticker tests quick. The demo phone is made once for the
    // whole suite by the phonesim tool, with a 120 s limit.
    static void SetUpTestSuite()
    {
        SvStart::applicationStarted();
        SvDataParse::setTickIntervalForTesting(20);
        demo_ = new QTemporaryDir;
        auto made = phonesim::runCommand({phonesim::phonesimProgram(), "make-demo",
                                          (demo_->path() + "/phone").toStdString(), "--profile", "samsung-4.4"},
                                         {}, 120000);
        ASSERT_EQ(made.exitCode, 0) << made.output();
    }
    static void TearDownTestSuite()
    {
        // Restores the default tick interval and drops the device, so later suites start clean.
        SvDataParse::setTickIntervalForTesting(0);
        SvDataParse::setDevice(nullptr);
        delete demo_;
    }
    std::shared_ptr<ScriptedPhone> phone()
    {
        // Each test gets a fresh phone with its own Script, registered as the scan's device.
        auto phone = std::make_shared<ScriptedPhone>(demo_->path() + "/phone/root");
        SvDataParse::setDevice(phone);
        return phone;
    }
    static QString demoFile(const QString &phonePath) { return demo_->path() + "/phone/root" + phonePath; }

    static QTemporaryDir *demo_;
};
QTemporaryDir *Scan::demo_ = nullptr;

struct MaskCase {
    const char *what;
    uint32_t mask;
    std::set<unsigned> types; /* item types that must come */
    bool searches;            /* the device-side search runs */
};

class ScanMasks : public Scan, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(ScanMasks, StagesOfTheMaskInOrderAndNothingElse)
{
    const MaskCase &c = GetParam();
    auto device = phone();
    // One find, with counters already at total, so the search finishes at once.
    device->recover->finds = {{demoFile("/sdcard/Download/Boarding pass.pdf"), 8}};
    device->recover->pass = 10;
    device->recover->total = 10;
    auto recorder = std::make_shared<Recorder>();
    SvDataParse::startParse(c.mask, recorder);
    ASSERT_TRUE(finishes(*recorder));

    EXPECT_EQ(recorder->begins, 1);
    EXPECT_EQ(recorder->ends, 1);
    // The device-side search runs only for media masks.
    EXPECT_EQ(device->recover->made.load(), c.searches);
    /* Documents have no listing. */
    EXPECT_EQ(device->listings.load() > 0, bool(c.mask & (SvScanGallery | SvScanAudio | SvScanVideos)));
    std::set<unsigned> seen;
    unsigned last = 0;
    bool anyProgressReport = false;
    for (size_t i = 0; i < recorder->reports.size(); i++) {
        const Report &r = recorder->reports[i];
        anyProgressReport = anyProgressReport || r.type == SvResultProgress;
        // -1 and -2 are reserved. The stop test shows -2 marks a stop in progress, so neither may
        // appear here.
        EXPECT_NE(r.remainTime, -1);
        EXPECT_NE(r.remainTime, -2) << "no stop was asked for";
        if (r.type == SvResultProgress)
            continue;
        seen.insert(r.type);
        /* Contacts, calls, messages, WhatsApp (conversations and
         * attachments), then media. */
        unsigned stage = r.type == SvResultWhatsAppMedia ? SvResultWhatsApp : r.type;
        if (stage <= SvResultWhatsApp)
            EXPECT_GE(stage, last) << "item " << i;
        last = std::max(last, stage);
        // Without media, every report stays at or below 4 % progress, and the countdown never
        // reaches 0 before the end.
        if (!(c.mask & kMedia)) {
            EXPECT_LE(r.progress, 0.04f + 1e-6f);
            EXPECT_GE(r.remainTime, 1);
        }
    }
    EXPECT_TRUE(anyProgressReport) << "the ticker reports at least once";
    for (unsigned type : c.types)
        EXPECT_TRUE(seen.count(type)) << "type " << type;
    for (unsigned type : seen)
        EXPECT_TRUE(c.types.count(type)) << "unexpected type " << type;
}

// Instances are named by index, because the descriptions contain spaces.
INSTANTIATE_TEST_SUITE_P(
    Masks, ScanMasks,
    ::testing::Values(MaskCase{"nothing", 0, {}, false},
                      MaskCase{"databases only", kDatabases,
                               {SvResultContact, SvResultCall, SvResultMessages, SvResultWhatsApp,
                                SvResultWhatsAppMedia},
                               false},
                      MaskCase{"media only", kMedia, {SvResultPhoto, SvResultDocument}, true},
                      MaskCase{"calls and documents", SvScanCallHistory | SvScanDocuments,
                               {SvResultCall, SvResultDocument}, true}),
    [](const auto &info) { return std::to_string(info.index); });

TEST_F(Scan, DeletedContactsTheCarverReachesAreDeliveredCleaned)
{
    phone();
    auto recorder = std::make_shared<Recorder>();
    SvDataParse::startParse(SvScanContacts, recorder);
    ASSERT_TRUE(finishes(*recorder));
    bool marker = false;
    // Deleted contacts recovered from the database must arrive with the "$& @" separator removed.
    // The demo's known deleted name proves the carver reached them.
    for (const auto &item : recorder->items(SvResultContact)) {
        auto contact = std::static_pointer_cast<ContactInfo>(item);
        if (contact->isDeleted()) {
            EXPECT_FALSE(contact->name().contains("$& @")) << contact->name().toStdString();
            marker = marker || contact->name() == "Wilhelmina Quarrington";
        }
    }
    EXPECT_TRUE(marker);
}

TEST_F(Scan, DeletedWhatsAppMessagesTheCarverReachesAreDeliveredOnce)
{
    phone();
    auto recorder = std::make_shared<Recorder>();
    SvDataParse::startParse(SvScanWhatsApp, recorder);
    ASSERT_TRUE(finishes(*recorder));
    QSet<QString> live, deleted;
    size_t markers = 0;
    for (const auto &item : recorder->items(SvResultWhatsApp)) {
        auto conversation = std::static_pointer_cast<MessagesInfo>(item);
        for (const auto &message : conversation->messages()) {
            // The content, time and direction identify a message, so a deleted copy of a live
            // message would collide with it here.
            QString key = message->content() + '|' + message->dateTimeString() + '|' + QString::number(message->isSend());
            (conversation->isDeleted() ? deleted : live).insert(key);
            if (conversation->isDeleted() &&
                message->content() == "Please delete this chat, the surprise party for Nina is on Saturday")
                markers++;
        }
    }
    EXPECT_EQ(markers, 1u) << "the deleted message, once";
    EXPECT_GE(deleted.size(), 20u) << "the chat the owner deleted";
    for (const QString &key : deleted)
        EXPECT_FALSE(live.contains(key)) << "a live message delivered as deleted: " << key.toStdString();
}

struct CounterCase {
    const char *what;
    int64_t pass, total;
};

class ScanCounters : public Scan, public ::testing::WithParamInterface<CounterCase> {};

// Holds the search and waits for three ticks above 4 %, which can come only from the search stage.
// It then releases the search and checks every report against the reserved values.
TEST_P(ScanCounters, TheCountdownNeverShowsTheReservedValues)
{
    const CounterCase &c = GetParam();
    auto device = phone();
    device->recover->holdUntilReleased = true;
    device->recover->pass = c.pass;
    device->recover->total = c.total;
    auto recorder = std::make_shared<Recorder>();
    SvDataParse::startParse(SvScanGallery, recorder);
    size_t measured = 0;
    ASSERT_TRUE(pumpUntil([&] {
        measured = 0;
        for (const Report &r : recorder->reports)
            measured += r.type == SvResultProgress && r.progress > 0.04f;
        return measured >= 3;
    }));
    {
        // Released under the mutex so that startScan's wait sees the flag.
        std::lock_guard<std::mutex> lock(device->recover->mutex);
        device->recover->released = true;
        device->recover->cv.notify_all();
    }
    ASSERT_TRUE(finishes(*recorder));
    for (const Report &r : recorder->reports) {
        EXPECT_GE(r.remainTime, 0) << c.what;
        EXPECT_LE(r.progress, 1.1f) << c.what;
        // A countdown of 0 is allowed only once progress reaches 1.0. The cases include pass above
        // total, a total of 0, and pass equal to total.
        if (r.progress < 1.0f)
            EXPECT_GE(r.remainTime, 1) << "only the end may show 0";
    }
}

INSTANTIATE_TEST_SUITE_P(Counters, ScanCounters,
                         ::testing::Values(CounterCase{"halfway", 5, 10}, CounterCase{"done beyond total", 15, 10},
                                           CounterCase{"no total", 3, 0}, CounterCase{"all done", 10, 10}),
                         [](const auto &info) { return std::to_string(info.index); });

TEST_F(Scan, StopDuringAnAnalysisEndsAfterItWithoutLaterStages)
{
    phone();
    auto recorder = std::make_shared<Recorder>();
    bool stopped = false;
    recorder->onEach = [&](const Report &r) {
        // Stops as the first call arrives. The call stage then finishes, but no later stage
        // starts, including the gallery.
        if (r.type == SvResultCall && !stopped) {
            stopped = true;
            SvDataParse::stopParse();
        }
    };
    SvDataParse::startParse(kDatabases | SvScanGallery, recorder);
    ASSERT_TRUE(finishes(*recorder));
    EXPECT_TRUE(stopped);
    EXPECT_EQ(recorder->ends, 1);
    EXPECT_FALSE(recorder->items(SvResultCall).empty()) << "what came before the stop stays";
    for (unsigned later : {SvResultMessages, SvResultWhatsApp, SvResultWhatsAppMedia, SvResultPhoto})
        EXPECT_TRUE(recorder->items(later).empty()) << later;
}

TEST_F(Scan, StopDuringTheDeviceSideSearchSaysStoppingAndListsNothing)
{
    auto device = phone();
    device->recover->holdUntilReleased = true;
    device->recover->pass = 1;
    device->recover->total = 4;
    auto recorder = std::make_shared<Recorder>();
    SvDataParse::startParse(SvScanGallery, recorder);
    // Waits until startScan is blocked, so the stop reaches a running search. stopScan then wakes
    // it, and no media listing follows.
    ASSERT_TRUE(pumpUntil([&] { return device->recover->scanning.load(); }));
    size_t before = recorder->reports.size();
    SvDataParse::stopParse();
    ASSERT_TRUE(finishes(*recorder));
    EXPECT_TRUE(device->recover->stopped);
    EXPECT_EQ(device->listings.load(), 0);
    bool stopping = false;
    for (size_t i = before; i < recorder->reports.size(); i++)
        stopping = stopping || recorder->reports[i].remainTime == -2;
    EXPECT_TRUE(stopping);
}

/* Paused from the start, the chain waits before the call stage. */
TEST_F(Scan, StopWhileWaitingBetweenStagesEndsAtOnce)
{
    phone();
    auto recorder = std::make_shared<Recorder>();
    recorder->pauseAtBegin = true;
    SvDataParse::startParse(SvScanCallHistory, recorder);
    // Three ticks while paused show that the ticker keeps reporting while the chain waits, with no
    // end and no calls yet.
    ASSERT_TRUE(ticks(*recorder, 3));
    EXPECT_EQ(recorder->ends, 0);
    EXPECT_TRUE(recorder->items(SvResultCall).empty());
    SvDataParse::stopParse();
    ASSERT_TRUE(finishes(*recorder, 10000));
    EXPECT_TRUE(recorder->items(SvResultCall).empty());
}

TEST_F(Scan, ResumeContinuesTheChainWhereItWaited)
{
    phone();
    auto recorder = std::make_shared<Recorder>();
    recorder->pauseAtBegin = true;
    SvDataParse::startParse(SvScanCallHistory, recorder);
    ASSERT_TRUE(ticks(*recorder, 3));
    EXPECT_TRUE(recorder->items(SvResultCall).empty());
    // Resuming lets the waiting chain go on to the call stage and finish.
    SvDataParse::resumeParse();
    ASSERT_TRUE(finishes(*recorder));
    EXPECT_FALSE(recorder->items(SvResultCall).empty());
}

TEST_F(Scan, PauseIsNotCountedInTheEstimate)
{
    // The test clock counts microseconds, so adding 10000000 is 10 s.
    std::atomic<uint64_t> now{1000000000};
    SvDataParse::setClockForTesting([&] { return now.load(); });
    auto device = phone();
    device->recover->holdUntilReleased = true;
    auto recorder = std::make_shared<Recorder>();
    SvDataParse::startParse(SvScanGallery, recorder);
    ASSERT_TRUE(pumpUntil([&] { return device->recover->scanning.load(); }));
    auto reportsWith = [&](int remain, size_t from) {
        return pumpUntil([&] {
            for (size_t i = from; i < recorder->reports.size(); i++)
                if (recorder->reports[i].type == SvResultProgress && recorder->reports[i].remainTime == remain)
                    return true;
            return false;
        });
    };
    /* Half done after 10 s: 10 s to go. */
    device->recover->total = 100;
    device->recover->pass = 50;
    now += 10000000;
    ASSERT_TRUE(reportsWith(10, 0));
    SvDataParse::pauseParse();
    EXPECT_EQ(device->recover->pauses.load(), 1);
    now += 100000000; /* a pause of 100 s */
    // The 100 s pause is left out of the rate, so the estimate is still 10 s.
    SvDataParse::resumeParse();
    EXPECT_EQ(device->recover->resumes.load(), 1);
    size_t resumed = recorder->reports.size();
    ASSERT_TRUE(reportsWith(10, resumed)) << "the paused time is left out";
    /* Three quarters after 15 s of searching: 5 s to go. */
    now += 5000000;
    // 75 after 15 s of searching is still 5 per second, so the remaining 25 take 5 s.
    device->recover->pass = 75;
    ASSERT_TRUE(reportsWith(5, resumed));
    SvDataParse::stopParse();
    ASSERT_TRUE(finishes(*recorder));
    // Restores the real clock for later tests.
    SvDataParse::setClockForTesting({});
}

TEST_F(Scan, ASecondScanStartsEmpty)
{
    phone();
    std::vector<std::shared_ptr<Recorder>> scans;
    QStringList folders;
    for (int i = 0; i < 2; i++) {
        scans.push_back(std::make_shared<Recorder>());
        SvDataParse::startParse(SvScanContacts | SvScanMessages, scans.back());
        ASSERT_TRUE(finishes(*scans.back()));
        folders.append(SvDataParse::tempFolder());
        // The mask 0x7077 keeps the owner, group and other bits of the permissions. The folder
        // must grant only owner read, write and execute.
        EXPECT_EQ(QFileInfo(folders.back()).permissions() & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                         QFileDevice::ExeOwner)
            << "the pulled databases are for this user only";
        EXPECT_TRUE(QFileInfo::exists(folders.back() + "/contacts2.db"));
    }
    EXPECT_NE(folders[0], folders[1]) << "each scan pulls into a folder of its own";
    for (unsigned type : {SvResultContact, SvResultMessages}) {
        auto first = scans[0]->items(type), second = scans[1]->items(type);
        EXPECT_FALSE(first.empty());
        EXPECT_EQ(first.size(), second.size()) << type;
        for (const auto &item : second)
            EXPECT_EQ(std::find(first.begin(), first.end(), item), first.end()) << "no item of the first scan again";
    }
    const Report &firstReport = scans[1]->reports.front();
    // The first report of a new scan shows a full estimate between 299 and 599 s, not one left
    // over from the earlier scan.
    EXPECT_GE(firstReport.remainTime, 299) << "a fresh countdown";
    EXPECT_LE(firstReport.remainTime, 599);
}

TEST_F(Scan, MissingWhatsAppDatabaseStillBringsTheAttachments)
{
    QTemporaryDir copy;
    // Works on a copy, so removing the WhatsApp data leaves the shared demo intact for other
    // tests.
    ASSERT_EQ(phonesim::runCommand({"cp", "-a", (demo_->path() + "/phone/root").toStdString(),
                                    copy.path().toStdString()}).exitCode, 0);
    QDir(copy.path() + "/root/data/data/com.whatsapp").removeRecursively();
    auto device = std::make_shared<ScriptedPhone>(copy.path() + "/root");
    SvDataParse::setDevice(device);
    auto recorder = std::make_shared<Recorder>();
    SvDataParse::startParse(SvScanWhatsApp, recorder);
    ASSERT_TRUE(finishes(*recorder));
    EXPECT_TRUE(recorder->items(SvResultWhatsApp).empty());
    EXPECT_FALSE(recorder->items(SvResultWhatsAppMedia).empty());
}

TEST_F(Scan, FailedPreparationPostsStatusThreeAndNeverEnds)
{
    auto device = phone();
    // A failing initialize makes preparation fail.
    device->initializeResult = -22;
    std::atomic<bool> failed{false};
    // Delivered on the posting thread, so the flag is atomic.
    SvObservation watch(SvConnectStateChanged, SvDelivery::PostingThread, [&](const SvNotification &n) {
        if (n.userInfo.value(SvConnectStatusKey).toUInt() == SvConnectPrepareFailed)
            failed = true;
    });
    auto recorder = std::make_shared<Recorder>();
    SvDataParse::startParse(kDatabases | kMedia, recorder);
    ASSERT_TRUE(pumpUntil([&] { return failed && !SvDataParse::isRunning(); }));
    // Runs any deliveries still queued before the test checks that no end and no report arrived.
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder->begins, 1);
    EXPECT_EQ(recorder->ends, 0);
    EXPECT_TRUE(recorder->reports.empty());
}

} // namespace
