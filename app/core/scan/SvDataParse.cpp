/*
 * Runs one phone scan as a ScanRun held in g_run on the main thread: startParse makes its folder
 * and thumbnailer, and begin() prepares the device in the background. processDbData then starts
 * one database analysis per chosen category in the order contacts, calls, messages, WhatsApp, is
 * called again at each analysis's end, and finally starts the media stage, a device-side search
 * followed by the existing media. Adapters forward analysis and search callbacks through weak
 * pointers; records flow through SvChunkMerge and SvMediaProcessor into deliver(), which waits on
 * the main thread for the delegate. A ticker reports progress until doEnd marks the end, and
 * pause, resume and stop meet the chain under chainLock_.
 */
#include "scan/SvDataParse.h"

#include <QDir>
#include <QFile>

#include <dbsift/analysis.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <ctime>
#include <mutex>
#include <random>
#include <thread>
#include <utility>

#include "device/SvConnectState.h"
#include "online/SvWebLog.h"
#include "platform/SvCommon.h"
#include "platform/SvDebug.h"
#include "platform/SvDispatch.h"
#include "platform/SvNotificationCenter.h"
#include "results/SvResultTypes.h"
#include "scan/SvMediaProcessor.h"
#include "scan/SvChunkMerge.h"
#include "scan/SvScanThumbnailer.h"

namespace {

constexpr int kEventScanStarted = 12320;
/* The device-side search's option: everything it can find. */
constexpr int kRecoverAllFiles = 2147483647;
// The categories served by database analyses, and those served by the media stage.
constexpr uint32_t kDatabaseBits = SvScanContacts | SvScanCallHistory | SvScanMessages | SvScanWhatsApp;
constexpr uint32_t kMediaBits = SvScanGallery | SvScanAudio | SvScanVideos | SvScanDocuments;
// How often a paused stage checks again whether it may go on.
constexpr auto kPausePoll = std::chrono::milliseconds(100);

const char *const kWhatsAppMessages = "/data/data/com.whatsapp/databases/msgstore.db";
const char *const kWhatsAppContacts = "/data/data/com.whatsapp/databases/wa.db";

// Sleep between progress reports; tests shorten it.
std::atomic<int> g_tickMs{1000};
std::mutex g_clockLock;
std::function<uint64_t()> g_clock;

// Microseconds from the test clock when one is set, otherwise from the steady clock; only
// differences between readings are used.
uint64_t nowMicroseconds()
{
    {
        std::lock_guard<std::mutex> guard(g_clockLock);
        if (g_clock)
            return g_clock();
    }
    return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

/* Background blocks of all scans that have not finished yet. */
std::atomic<int> g_busy{0};

// The count rises before the block is queued, so isRunning sees the work at once and until the
// block returns.
void inBackground(std::function<void()> work)
{
    g_busy++;
    SvDispatch::background([work = std::move(work)] {
        work();
        g_busy--;
    });
}

// Tells listeners the device could not be prepared; the run goes no further.
void postPrepareFailed()
{
    SvNotificationCenter::post(QLatin1String(SvConnectStateChanged),
                               {{QLatin1String(SvConnectStatusKey), QVariant::fromValue(unsigned(SvConnectPrepareFailed))}});
}

class ScanRun;

/* The analyses' callback: holds the scan weakly, so an analysis never
 * keeps a finished scan alive. */
class AnalysisAdapter : public dbsift::AnalysisCallback {
public:
    explicit AnalysisAdapter(std::weak_ptr<ScanRun> run) : run_(std::move(run)) {}
    void onEnd() override;
    bool deletedDataFilter(int type, const dbsift::ChunkPtr &data, const dbsift::ChunkList &exisData) override;
    void onReceive(int type, const dbsift::ChunkPtr &data, uint64_t process, uint64_t total) override;

private:
    std::weak_ptr<ScanRun> run_;
};

/* The device-side search's findings, likewise. */
class FindAdapter : public SvRecoverTarget {
public:
    explicit FindAdapter(std::weak_ptr<ScanRun> run) : run_(std::move(run)) {}
    void onFind(const QString &localPath, unsigned type) override;

private:
    std::weak_ptr<ScanRun> run_;
};

// One scan's state, shared by the main thread, the background blocks, the analysis callbacks and
// the ticker: flags, progress and times are atomics, the delegate, analysis and search sit under
// lock_, and the stage chain decides under chainLock_.
class ScanRun : public std::enable_shared_from_this<ScanRun> {
public:
    ScanRun(uint32_t mask, DataParseDelegatePtr delegate, SvScanDevicePtr device, QString folder)
        : flags_(mask), flagsTemp_(mask), delegate_(std::move(delegate)), device_(std::move(device)),
          folder_(std::move(folder)),
          records_([this](unsigned type, const SvDataItemPtr &item) { deliver(type, item); }),
          media_(device_, folder_, mask, [this](unsigned type, const SvDataItemPtr &item) { deliver(type, item); })
    {
        // The first remaining time shown is a random 300 to 599, counted down each tick until the
        // search reports real progress.
        std::mt19937 random(unsigned(std::time(nullptr)));
        remainTime_ = int(random() % 300) + 300;
    }

    const QString &folder() const { return folder_; }
    SvChunkMerge &records() { return records_; }
    SvMediaProcessor &media() { return media_; }

    /* Main thread. */
    void begin()
    {
        if (auto delegate = currentDelegate())
            delegate->onBegin();
        // The block holds the run strongly, so it lives until preparing is done even after an
        // abandon.
        auto self = shared_from_this();
        inBackground([self] { self->prepare(); });
    }

    void pause()
    {
        // Elapsed time is banked before pausing so the speed estimate skips the pause; without an
        // active search only the flag is set, and the chain waits at its next step.
        if (isStopping_ || isEnd_)
            return;
        isPausing_ = true;
        if (auto recover = currentRecover()) {
            lastTimeElapsed_ += timeElapsed();
            recover->pauseScan();
        }
    }

    void resume()
    {
        /* Under the chain's lock: the chain either parked before (and is
         * continued here) or sees the pause gone. */
        bool parked = false;
        {
            std::lock_guard<std::mutex> guard(chainLock_);
            if (!isPausing_)
                return;
            isPausing_ = false;
            parked = std::exchange(chainWaiting_, false);
        }
        // Restarting the stopwatch pairs with the banking in pause.
        if (auto recover = currentRecover()) {
            timeStart();
            recover->resumeScan();
        }
        /* A stage still running goes on by itself at its end. */
        if (parked)
            processDbData();
    }

    void stop()
    {
        if (isEnd_)
            return;
        bool parked = false;
        {
            std::lock_guard<std::mutex> guard(chainLock_);
            isPausing_ = false;
            isStopping_ = true;
            parked = std::exchange(chainWaiting_, false);
        }
        // A running analysis is cancelled; only when none runs is the search stopped.
        auto analysis = currentAnalysis();
        if (analysis && analysis->isAnalysing())
            analysis->cancelAnalysis();
        else if (auto recover = currentRecover())
            recover->stopScan();
        /* Nothing runs that would notice the stop. */
        if (parked)
            requestEnd();
    }

    /* A new scan takes over: this one ends without telling anyone. */
    void abandon()
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            // Clearing the delegate under lock_ silences every later report and the end, while the
            // run itself still stops.
            delegate_.reset();
        }
        stop();
    }

    bool analysing() const
    {
        auto analysis = currentAnalysis();
        return analysis && analysis->isAnalysing();
    }

    int filesNotPulled() const
    {
        auto recover = currentRecover();
        return recover ? recover->filesNotPulled() : 0;
    }

    /* Analysis thread: the progress of the stage, then the record. */
    void onReceive(int type, const dbsift::ChunkPtr &record)
    {
        // Indexed by analysis type 0 to 3: each record sets the shown progress to its stage's
        // fixed value, and a record of another type is dropped.
        static const float kStageProgress[] = {0.02f, 0.01f, 0.03f, 0.04f};
        if (type < 0 || type > 3)
            return;
        progress_ = kStageProgress[type];
        records_.receive(type, record);
    }

    /* The stage chain: from start and from every analysis's end. Decides
     * under the chain's lock, acts outside it (ending may run the
     * delegate at once). */
    void processDbData()
    {
        enum class Next { Stage, Media, End, Wait } next = Next::End;
        uint32_t stage = 0;
        {
            std::lock_guard<std::mutex> guard(chainLock_);
            // Stages follow the bit list's order: for contacts plus messages the first call starts
            // contacts, the next starts messages, and the third, with no media bits, ends the
            // scan.
            uint32_t pending = flagsTemp_;
            for (uint32_t bit : {SvScanContacts, SvScanCallHistory, SvScanMessages, SvScanWhatsApp}) {
                if (pending & bit) {
                    stage = bit;
                    break;
                }
            }
            // Media runs only once no database stage is left and the mask holds a media bit.
            bool media = !stage && (flags_ & kMediaBits);
            /* The contacts stage starts without a check; a scan without
             * media ends after the last analysis. */
            if (stage == SvScanContacts || (!stage && !media))
                next = stage ? Next::Stage : Next::End;
            else if (isStopping_)
                next = Next::End;
            else if (isPausing_)
                next = Next::Wait;
            else
                next = stage ? Next::Stage : Next::Media;
            // The bit is cleared under the lock, so two calls cannot start the same stage.
            if (next == Next::Stage)
                flagsTemp_ &= ~stage;
            // A Wait is remembered so that resume or stop can pick the chain up; nothing else
            // calls it again.
            chainWaiting_ = next == Next::Wait;
        }
        auto self = shared_from_this();
        switch (next) {
        case Next::Stage: inBackground([self, stage] { self->databaseStage(stage); }); break;
        case Next::Media: inBackground([self] { self->mediaStage(); }); break;
        case Next::End: requestEnd(); break;
        case Next::Wait: break;
        }
    }

    /* Main thread. */
    void doEnd()
    {
        // Several paths may request the end; only the first reaches the delegate.
        if (ended_.exchange(true))
            return;
        isEnd_ = true;
        /* The analysis is let go off the main thread: its release waits
         * for its worker. */
        dbsift::AnalysisPtr analysis;
        {
            std::lock_guard<std::mutex> guard(lock_);
            analysis = std::move(analysis_);
        }
        // The lambda holds the last reference, so the analysis is destroyed on a background
        // thread.
        if (analysis)
            inBackground([analysis] {});
        if (auto delegate = currentDelegate())
            delegate->onEnd();
    }

private:
    void prepare()
    {
        SV_LOG(QStringLiteral("AnInitialize---start"));
        // Without a device the result is -1 and preparing fails.
        int result = device_ ? device_->initialize() : -1;
        SV_LOG(QStringLiteral("AnInitialize---res(%1)").arg(result));
        if (result != 0) {
            postPrepareFailed();
            return;
        }
        start();
    }

    void start()
    {
        auto self = shared_from_this();
        // The ticker starts before the first stage and runs until the end is marked.
        inBackground([self] { self->ticker(); });
        processDbData();
    }

    /* True: nothing may start now (stopping, which also ends the scan, or
     * pausing). */
    bool checkPauseAndStop()
    {
        // A stop requests the end here because the caller then returns without going on.
        if (isStopping_) {
            requestEnd();
            return true;
        }
        return isPausing_;
    }

    /* False when the scan is stopping. */
    bool waitWhilePaused()
    {
        // Polls every 100 ms while paused; a stop seen during the wait returns false after its end
        // was requested.
        while (checkPauseAndStop()) {
            if (isStopping_)
                return false;
            std::this_thread::sleep_for(kPausePoll);
        }
        return true;
    }

    void requestEnd()
    {
        auto self = shared_from_this();
        // doEnd always runs on the main thread; the lambda keeps the run alive until then.
        SvDispatch::mainAsync([self] { self->doEnd(); });
    }

    /* Pulls phonePath into the scan's folder, its companion files first;
     * the local path, or the empty text when the phone gave no usable
     * name. A failed pull leaves no file there. */
    QString pullDatabase(const QString &phonePath, const QStringList &suffixes)
    {
        // The last segment is the name: /a/b/c.db gives c.db and directory /a/b/, pulled to
        // folder/c.db after folder/c.db-shm and folder/c.db-wal. Each target is removed first, so
        // no file from an earlier pull of the same name remains when this one fails.
        QString name = phonePath.section(QLatin1Char('/'), -1);
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
            return {};
        QString directory = phonePath.left(phonePath.size() - name.size());
        QString local = folder_ + QLatin1Char('/') + name;
        for (const QString &suffix : suffixes) {
            QFile::remove(local + suffix);
            device_->pullFile(directory + name + suffix, local + suffix);
        }
        QFile::remove(local);
        device_->pullFile(phonePath, local);
        SV_LOG(local);
        return local;
    }

    QString pullLookedUp(int (SvScanDevice::*lookup)(QString *))
    {
        QString phonePath;
        // Any nonzero lookup status gives the empty text, which reaches the analysis as an empty
        // path.
        if ((device_.get()->*lookup)(&phonePath) != 0)
            return {};
        return pullDatabase(phonePath, {QStringLiteral("-shm"), QStringLiteral("-wal")});
    }

    void databaseStage(uint32_t bit)
    {
        SV_LOG(QStringLiteral("start"));
        int type = bit == SvScanContacts      ? dbsift::kAnalysisContacts
                   : bit == SvScanCallHistory ? dbsift::kAnalysisCalls
                   : bit == SvScanMessages    ? dbsift::kAnalysisMessages
                                              : dbsift::kAnalysisWhatsapp;
        dbsift::AnalysisPtr analysis =
            dbsift::AnalysisFactory::CreateAnalysisObj(type, device_->romType(), device_->versionDouble());
        dbsift::AnalysisPtr previous;
        {
            std::lock_guard<std::mutex> guard(lock_);
            // The new analysis is published before parsing so stop can cancel it; the previous one
            // is released outside lock_.
            previous = std::exchange(analysis_, analysis);
        }
        previous.reset();

        auto path = [](const QString &local) { return local.toStdString(); };
        dbsift::PathList main, additional;
        switch (bit) {
        case SvScanContacts:
            main = {path(pullLookedUp(&SvScanDevice::contactDbPath))};
            break;
        case SvScanCallHistory: {
            QString contacts = pullLookedUp(&SvScanDevice::contactDbPath);
            main = {path(contacts), path(pullLookedUp(&SvScanDevice::logsPath))};
            break;
        }
        case SvScanMessages: {
            QString messages = pullLookedUp(&SvScanDevice::smsDbPath);
            main = {path(messages)};
            additional = {path(pullLookedUp(&SvScanDevice::contactDbPath))};
            break;
        }
        // WhatsApp also pulls journal files, and its attachments go to the media processor before
        // the analysis starts.
        default: {
            QStringList suffixes = {QStringLiteral("-shm"), QStringLiteral("-wal"), QStringLiteral("-journal")};
            QString messages = pullDatabase(QLatin1String(kWhatsAppMessages), suffixes);
            main = {path(messages)};
            additional = {path(pullDatabase(QLatin1String(kWhatsAppContacts), suffixes))};
            media_.processWhatsAppAttachments();
            break;
        }
        }
        SV_LOG(QStringLiteral("end"));
        // The adapter holds the run weakly; the analysis's end calls processDbData for the next
        // stage.
        analysis->parse(main, std::make_shared<AnalysisAdapter>(weak_from_this()), additional);
    }

    void mediaStage()
    {
        // On a stop each wait returns here, leaving the end to checkPauseAndStop's request.
        if (!waitWhilePaused() || !processRecover())
            return;
        // Progress below 0.9 jumps to 0.99 before the existing media are read.
        if (progress_ < 0.9f)
            progress_ = 0.99f;
        if (!waitWhilePaused())
            return;
        media_.processExistingMedia([this] { return bool(isStopping_); });
        progress_ = 1.1f;
        requestEnd();
        flags_ = 0;
    }

    /* The device-side search; false when the scan is stopping. */
    bool processRecover()
    {
        SV_LOG(QStringLiteral("start"));
        lastTimeElapsed_ = 0;
        std::shared_ptr<SvScanRecover> recover = device_->makeRecover();
        // The search is published before initializing, so stop and filesNotPulled see it at once.
        setRecover(recover);
        timeStart();
        int initialized = recover ? recover->initialize() : -1;
        if (!waitWhilePaused())
            return false;
        QString found = folder_ + QStringLiteral("/recover");
        QDir().mkpath(found);
        // A failed initialize drops the search and still returns true, so the stage goes on to the
        // media already on the device.
        if (initialized != 0) {
            setRecover(nullptr);
        } else {
            recover->setInfo(found + QLatin1Char('/'), kRecoverAllFiles,
                             std::make_shared<FindAdapter>(weak_from_this()));
            if (!waitWhilePaused())
                return false;
            recover->startScan();
        }
        SV_LOG(QStringLiteral("end"));
        return true;
    }

    void ticker()
    {
        auto self = shared_from_this();
        for (;;) {
            /* The end is noticed after the next report, so the screen always
             * sees the final state (finished, or stopping). */
            bool ended = isEnd_;
            // Until the first real report the remaining time drops by one per tick, never below 1.
            if (isNeedMinusTime_ && remainTime_ > 1)
                remainTime_--;
            // mainSync makes each tick wait for the screen's update.
            SvDispatch::mainSync([self] { self->updateProgress(); });
            if (ended)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(g_tickMs.load()));
        }
    }

    /* Main thread. */
    void updateProgress()
    {
        auto recover = currentRecover();
        if (!isPausing_ && !isStopping_ && recover) {
            // With nothing searched yet no report is sent this tick, so the countdown is not
            // shown.
            int64_t done = recover->pass();
            if (done <= 0)
                return;
            isNeedMinusTime_ = false;
            int64_t total = recover->total();
            double elapsed = double(timeElapsedWithoutReset() + lastTimeElapsed_);
            double share = total > 0 ? double(done) / double(total) : 1.0;
            // The share maps into 0.04 to 1: 50 of 200 done gives 0.25 and 0.28. Above 0.99 the
            // value is held at 0.99 and reaches 1 only past the total.
            float progress = float(0.96 * share + 0.04);
            if (double(progress) > 0.99)
                progress = progress > 1.0f ? 1.0f : 0.99f;
            progress_ = progress;
            /* Seconds still to go at the speed so far; never below 1 before
             * the end, whatever the counters say. */
            double left = (elapsed / share - elapsed) / 1000000.0;
            // With 10 s elapsed at share 0.25 the whole search would take 40 s, so 30 s remain; a
            // result past INT_MAX is clamped.
            int64_t seconds = left > 0 ? int64_t(std::min(left, double(INT_MAX))) : 0;
            if (seconds == 0 && progress != 1.0f)
                seconds = 1;
            remainTime_ = int(seconds);
        } else if (isStopping_) {
            // Stopping shows the remaining time as -2.
            remainTime_ = -2;
        }
        if (auto delegate = currentDelegate())
            delegate->onReceive(SvResultProgress, nullptr, progress_, remainTime_);
    }

    /* Any thread but the main one (inline there); waits for the screen. */
    void deliver(unsigned type, const SvDataItemPtr &item)
    {
        // The block captures by reference, which mainSync's wait allows.
        SvDispatch::mainSync([&] {
            if (auto delegate = currentDelegate())
                delegate->onReceive(type, item, progress_, remainTime_);
        });
    }

    void timeStart() { stopwatchStart_ = nowMicroseconds(); }
    // Clamped at 0, so a clock that goes back gives no wrap-around.
    uint64_t timeElapsedWithoutReset() const
    {
        uint64_t now = nowMicroseconds(), start = stopwatchStart_;
        return now > start ? now - start : 0;
    }
    // Returns the time since the last start and restarts the stopwatch.
    uint64_t timeElapsed()
    {
        uint64_t elapsed = timeElapsedWithoutReset();
        stopwatchStart_ = nowMicroseconds();
        return elapsed;
    }

    DataParseDelegatePtr currentDelegate() const
    {
        std::lock_guard<std::mutex> guard(lock_);
        return delegate_;
    }
    dbsift::AnalysisPtr currentAnalysis() const
    {
        std::lock_guard<std::mutex> guard(lock_);
        return analysis_;
    }
    std::shared_ptr<SvScanRecover> currentRecover() const
    {
        std::lock_guard<std::mutex> guard(lock_);
        return recover_;
    }
    void setRecover(std::shared_ptr<SvScanRecover> recover)
    {
        std::lock_guard<std::mutex> guard(lock_);
        recover_ = std::move(recover);
    }

    std::atomic<uint32_t> flags_;
    std::atomic<uint32_t> flagsTemp_;
    std::atomic<float> progress_{0};
    std::atomic<int> remainTime_{300};
    std::atomic<bool> isPausing_{false}, isStopping_{false}, isEnd_{false}, isNeedMinusTime_{true};
    std::atomic<bool> ended_{false};
    std::atomic<uint64_t> stopwatchStart_{0}, lastTimeElapsed_{0};

    std::mutex chainLock_;
    bool chainWaiting_ = false; /* the chain waits for a resume */

    mutable std::mutex lock_;
    DataParseDelegatePtr delegate_;
    dbsift::AnalysisPtr analysis_;
    std::shared_ptr<SvScanRecover> recover_;

    // device_ and folder_ are declared before media_, so the constructor hands it their set
    // values.
    SvScanDevicePtr device_;
    QString folder_;
    SvChunkMerge records_;
    SvMediaProcessor media_;
};

void AnalysisAdapter::onEnd()
{
    if (auto run = run_.lock())
        run->processDbData();
}

// A run already gone rejects the record.
bool AnalysisAdapter::deletedDataFilter(int type, const dbsift::ChunkPtr &data, const dbsift::ChunkList &exisData)
{
    auto run = run_.lock();
    return run && run->records().deletedDataFilter(type, data, exisData);
}

void AnalysisAdapter::onReceive(int type, const dbsift::ChunkPtr &data, uint64_t, uint64_t)
{
    if (auto run = run_.lock())
        run->onReceive(type, data);
}

void FindAdapter::onFind(const QString &localPath, unsigned type)
{
    if (auto run = run_.lock())
        run->media().onFind(localPath, type);
}

/* Main thread only. */
std::shared_ptr<ScanRun> g_run;
SvScanDevicePtr g_device;

} // namespace

DataParseDelegate::~DataParseDelegate() = default;

// Any earlier run is abandoned first, so its late reports never reach a delegate.
void SvDataParse::startParse(uint32_t mask, DataParseDelegatePtr delegate)
{
    SvWebLog::addUserLogWithId(kEventScanStarted, 0);
    if (g_run)
        g_run->abandon();
    // A device set through setDevice takes the place of the current phone.
    SvScanDevicePtr device = g_device ? g_device : SvScanDevice::currentPhone();
    QString folder = SvCommon::uniqueTempLocation();
    /* It receives the phone's private databases and files: for this user
     * only. */
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QString thumbnails = folder + QStringLiteral("/thumbnails");
    QDir().mkpath(thumbnails);
    // The thumbnailer is process-wide, so the new scan's replaces the earlier one's.
    SvThumbnailer::setCurrent(std::make_shared<SvScanThumbnailer>(device, thumbnails));
    // Only the low 8 bits of the mask are kept.
    g_run = std::make_shared<ScanRun>(mask & 0xff, std::move(delegate), std::move(device), folder);
    g_run->begin();
}

void SvDataParse::pauseParse()
{
    if (g_run)
        g_run->pause();
}

void SvDataParse::resumeParse()
{
    if (g_run)
        g_run->resume();
}

void SvDataParse::stopParse()
{
    if (g_run)
        g_run->stop();
}

void SvDataParse::setDevice(SvScanDevicePtr device)
{
    g_device = std::move(device);
}

bool SvDataParse::isRunning()
{
    // Running while any background block of any scan is outstanding, or while the current analysis
    // works.
    return g_busy.load() > 0 || (g_run && g_run->analysing());
}

QString SvDataParse::tempFolder()
{
    return g_run ? g_run->folder() : QString();
}

int SvDataParse::filesNotPulled()
{
    return g_run ? g_run->filesNotPulled() : 0;
}

void SvDataParse::setTickIntervalForTesting(int milliseconds)
{
    // Zero or a negative interval restores 1000 ms.
    g_tickMs = milliseconds > 0 ? milliseconds : 1000;
}

void SvDataParse::setClockForTesting(std::function<uint64_t()> microseconds)
{
    std::lock_guard<std::mutex> guard(g_clockLock);
    g_clock = std::move(microseconds);
}
