// The session bridge against simulated phones through the real adb: the
// statuses it posts for arrivals, authorisation, removal and no phone.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "PhoneSimFixture.h"
#include "device/SvAndDevice.h"
#include "device/SvAndDeviceInfo.h"
#include "device/SvHandset.h"
#include "device/SvProgress.h"
#include "platform/SvNotificationCenter.h"

namespace {

using Clock = std::chrono::steady_clock;

/* Every status the bridge posts, with the root state of its phone at that
 * moment. */
class Statuses {
public:
    // Subscribes on construction. The callback runs on the posting thread and reads the current
    // device info right then, so isRoot is the root state when the status went out, not when a
    // test looks.
    Statuses()
        : watch_(SvConnectStateChanged, SvDelivery::PostingThread, [this](const SvNotification &n) {
              auto info = SvHandset::currentDeviceInfo();
              std::lock_guard<std::mutex> lock(mutex_);
              seen_.push_back({n.userInfo.value(SvConnectStatusKey).toUInt(), info && info->isRoot(),
                               Clock::now()});
              cv_.notify_all();
          })
    {
    }
    struct Seen {
        unsigned status;
        bool isRoot;
        Clock::time_point at;
    };
    /* The first status `wanted` posted after position `from`. */
    bool waitFor(unsigned wanted, size_t from = 0, int seconds = 20, Seen *found = nullptr)
    {
        // The predicate is checked before any waiting, so a status posted before the call is still
        // found. from lets a test ignore statuses posted before its action. Returns false on
        // timeout.
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(seconds), [&] {
            for (size_t i = from; i < seen_.size(); i++)
                if (seen_[i].status == wanted) {
                    if (found)
                        *found = seen_[i];
                    return true;
                }
            return false;
        });
    }
    /* Waits until `wanted` has been posted `times` times in all. */
    bool waitForTimes(unsigned wanted, size_t times, int seconds = 20)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(seconds), [&] {
            // Counts over the whole history in any order, so two ready statuses for one phone
            // count like one each for two phones.
            size_t n = 0;
            for (const Seen &seen : seen_)
                n += seen.status == wanted;
            return n >= times;
        });
    }
    size_t count()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_.size();
    }
    std::vector<Seen> all()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Seen> seen_;
    // Declared last, so it is destroyed first, before the mutex, condition and list its callback
    // uses.
    SvObservation watch_;
};

/* The bridge for the span of a test; declared after the simulator so it
 * stops before the phones and the adb server go away. */
class RunningBridge {
public:
    explicit RunningBridge(int loopMs)
    {
        // The interval is set before starting so the first loop runs with it. The destructor stops
        // first and only then restores 0.
        SvHandset::setStatusLoopIntervalForTesting(loopMs);
        SvHandset::startListenDevice();
    }
    ~RunningBridge()
    {
        SvHandset::stopListenDevice();
        SvHandset::setStatusLoopIntervalForTesting(0);
    }
};

using Bridge = ::testing::Test;

/* Waits until the bridge lists `count` phones, each ready or not. */
bool WaitForAttached(size_t count, int seconds = 20)
{
    // Polls the attached list every 50 ms until it holds exactly count phones or the time runs
    // out.
    auto until = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < until) {
        if (SvHandset::attachedDevices().size() == count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST_F(Bridge, AuthorisedRootedPhoneIsReadyWithRootAlreadyKnown)
{
    phonesim::PhoneSimFixture sim;
    auto &phone = sim.addPhone();
    Statuses statuses;
    // A 60000 ms loop interval keeps a second loop pass out of the test's span.
    RunningBridge bridge(60000);
    Statuses::Seen ready{};
    ASSERT_TRUE(statuses.waitFor(SvConnectReady, 0, 20, &ready));
    EXPECT_TRUE(ready.isRoot) << "root state is set before the status goes out";
    auto info = SvHandset::currentDeviceInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->serial().toStdString(), phone.serial());
    EXPECT_EQ(info->manufacturer(), "Xiaomi");
    EXPECT_EQ(info->romType(), SvRomXiaomi);
    EXPECT_DOUBLE_EQ(info->versionDouble(), 10.0);
    EXPECT_TRUE(SvHandset::currentDevice());
    EXPECT_EQ(SvHandset::attachedDevices().size(), 1u);
}

TEST_F(Bridge, UnrootedPhoneIsReadyWithoutRoot)
{
    phonesim::PhoneSimFixture sim;
    phonesim::PhoneOptions options;
    options.rooted = false;
    sim.addPhone(options);
    Statuses statuses;
    RunningBridge bridge(60000);
    Statuses::Seen ready{};
    ASSERT_TRUE(statuses.waitFor(SvConnectReady, 0, 20, &ready));
    EXPECT_FALSE(ready.isRoot);
}

TEST_F(Bridge, UnauthorisedPhoneBecomesReadyWithinOneLoopPassAfterAuthorising)
{
    constexpr int kLoopMs = 1000;
    phonesim::PhoneSimFixture sim;
    phonesim::PhoneOptions options;
    options.authorized = false;
    auto &phone = sim.addPhone(options);
    Statuses statuses;
    RunningBridge bridge(kLoopMs);
    ASSERT_TRUE(statuses.waitFor(SvConnectUnauthorized));
    /* Repeated on the loop's passes while it holds. */
    size_t after = statuses.count();
    ASSERT_TRUE(statuses.waitFor(SvConnectUnauthorized, after));

    // before marks the history, so only a ready status posted after authorising counts.
    size_t before = statuses.count();
    auto authorised = Clock::now();
    ASSERT_EQ(phone.control("authorize"), "ok");
    Statuses::Seen ready{};
    ASSERT_TRUE(statuses.waitFor(SvConnectReady, before, 20, &ready));
    EXPECT_TRUE(ready.isRoot);
    /* The listener's poll sees the flag within a listing; the next pass
     * then posts ready (a pass includes the root check, about a second). */
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(ready.at - authorised).count(),
              kLoopMs + 5000);
}

TEST_F(Bridge, UnplugGivesNoDeviceAtOnceAndPlugGivesReadyAgain)
{
    phonesim::PhoneSimFixture sim;
    auto &phone = sim.addPhone();
    Statuses statuses;
    RunningBridge bridge(60000); /* the loop stays out of it: the statuses come from the listener */
    ASSERT_TRUE(statuses.waitFor(SvConnectReady));

    size_t before = statuses.count();
    ASSERT_EQ(phone.control("unplug"), "ok");
    ASSERT_TRUE(statuses.waitFor(SvConnectNoDevice, before, 15));
    EXPECT_FALSE(SvHandset::currentDevice());
    // After removal the device info stays, reporting not connected, while the device itself is
    // gone.
    ASSERT_TRUE(SvHandset::currentDeviceInfo());
    EXPECT_FALSE(SvHandset::currentDeviceInfo()->connected());
    EXPECT_TRUE(SvHandset::attachedDevices().empty());

    before = statuses.count();
    ASSERT_EQ(phone.control("plug"), "ok");
    ASSERT_TRUE(statuses.waitFor(SvConnectReady, before, 20));
    EXPECT_TRUE(SvHandset::currentDevice());
}

TEST_F(Bridge, RemovalOfAnotherPhoneLeavesTheCurrentOneReady)
{
    phonesim::PhoneSimFixture sim;
    auto &first = sim.addPhone();
    auto &second = sim.addPhone();
    Statuses statuses;
    RunningBridge bridge(60000);
    /* Both arrivals announced ready: nothing of them is still on its way. */
    ASSERT_TRUE(statuses.waitForTimes(SvConnectReady, 2));
    ASSERT_TRUE(WaitForAttached(2));
    // Which of the two phones is current is not fixed, so the test picks them by serial.
    std::string current = SvHandset::currentDeviceInfo()->serial().toStdString();
    auto &other = current == first.serial() ? second : first;
    auto &currentPhone = current == first.serial() ? first : second;

    /* Not the current phone: the status stays, the phone leaves the list. */
    size_t before = statuses.count();
    ASSERT_EQ(other.control("unplug"), "ok");
    ASSERT_TRUE(WaitForAttached(1));
    // The 300 ms after the list shrinks give any stray no-device status time to be posted before
    // the history is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (size_t i = before; i < statuses.all().size(); i++)
        EXPECT_NE(statuses.all()[i].status, unsigned(SvConnectNoDevice));
    EXPECT_EQ(SvHandset::currentDeviceInfo()->serial().toStdString(), currentPhone.serial());
    EXPECT_TRUE(SvHandset::currentDevice());

    /* The current phone: none is left. */
    before = statuses.count();
    ASSERT_EQ(currentPhone.control("unplug"), "ok");
    ASSERT_TRUE(statuses.waitFor(SvConnectNoDevice, before, 15));
}

TEST_F(Bridge, RemovalOfTheCurrentPhoneMakesTheOtherCurrent)
{
    phonesim::PhoneSimFixture sim;
    auto &first = sim.addPhone();
    auto &second = sim.addPhone();
    Statuses statuses;
    RunningBridge bridge(60000);
    /* Both arrivals announced ready: nothing of them is still on its way. */
    ASSERT_TRUE(statuses.waitForTimes(SvConnectReady, 2));
    ASSERT_TRUE(WaitForAttached(2));
    std::string current = SvHandset::currentDeviceInfo()->serial().toStdString();
    auto &other = current == first.serial() ? second : first;
    auto &currentPhone = current == first.serial() ? first : second;

    size_t before = statuses.count();
    ASSERT_EQ(currentPhone.control("unplug"), "ok");
    // A ready status after the removal, with no no-device status among the new ones, shows the
    // other phone took over directly.
    ASSERT_TRUE(statuses.waitFor(SvConnectReady, before, 15));
    EXPECT_EQ(SvHandset::currentDeviceInfo()->serial().toStdString(), other.serial());
    for (size_t i = before; i < statuses.all().size(); i++)
        EXPECT_NE(statuses.all()[i].status, unsigned(SvConnectNoDevice));
}

TEST_F(Bridge, NoPhoneGivesNoDevice)
{
    phonesim::PhoneSimFixture sim;
    Statuses statuses;
    // A 500 ms loop lets no-device repeat, and every status in the history must be no-device.
    RunningBridge bridge(500);
    ASSERT_TRUE(statuses.waitFor(SvConnectNoDevice));
    for (const auto &seen : statuses.all())
        EXPECT_EQ(seen.status, unsigned(SvConnectNoDevice));
    EXPECT_FALSE(SvHandset::currentDeviceInfo());
}

// Atomic because the test writes it while the installed debugging check reads it, possibly from
// the bridge's own thread.
std::atomic<bool> s_debuggingOn{true};

TEST_F(Bridge, PhoneWithDebuggingOffGivesDebugOffOnEveryPassUntilSwitchedOn)
{
    phonesim::PhoneSimFixture sim;
    phonesim::PhoneOptions off;
    off.debugging = false;
    off.connect = false;
    auto &phone = sim.addPhone(off);
    // Cleared before the check is installed, so the bridge's first pass already sees debugging
    // off.
    s_debuggingOn = false;
    SvHandset::setDebuggingCheckForTesting([] { return s_debuggingOn.load(); });
    Statuses statuses;
    {
        // Scoped so the bridge stops before the check is removed below.
        RunningBridge bridge(300);
        // Two debug-off statuses under a 300 ms loop show it is posted on successive passes, not
        // just once.
        ASSERT_TRUE(statuses.waitForTimes(SvConnectDebugOff, 2));
        for (const auto &seen : statuses.all())
            EXPECT_EQ(seen.status, unsigned(SvConnectDebugOff));

        /* The user switches debugging on: the phone arrives through adb. */
        ASSERT_EQ(phone.control("debugging on"), "ok");
        // Connecting through adb and setting the flag together model the phone arriving once
        // debugging is on.
        sim.adb().connect(phone.serial());
        s_debuggingOn = true;
        size_t before = statuses.count();
        ASSERT_TRUE(statuses.waitFor(SvConnectReady, before, 20));
    }
    SvHandset::setDebuggingCheckForTesting(nullptr);
}

TEST_F(Bridge, StopEndsTheLoopAndTheBridgeCanStartAgain)
{
    phonesim::PhoneSimFixture sim;
    Statuses statuses;
    RunningBridge bridge(200);
    ASSERT_TRUE(statuses.waitFor(SvConnectNoDevice));
    // Stopped by hand within the RunningBridge's lifetime; its destructor stops again at the end
    // of the test.
    SvHandset::stopListenDevice();
    size_t stopped = statuses.count();
    // 600 ms span three 200 ms loop intervals, so a loop still running would have posted
    // something.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(statuses.count(), stopped) << "nothing is posted after the stop";

    sim.addPhone();
    SvHandset::startListenDevice();
    // Counting from stopped means only statuses from the restarted bridge satisfy the wait.
    ASSERT_TRUE(statuses.waitFor(SvConnectReady, stopped));
}

/* Counts progress calls; answers `answer` from the call numbered `stopAt` on. */
class ProgressCounter : public SvProgressTarget {
public:
    explicit ProgressCounter(int stopAt = -1) : stopAt_(stopAt) {}
    // Returns 1 once calls exceeds stopAt_: with stopAt 0 the first call already asks to stop, and
    // with -1 no call does.
    int progressCall(int64_t done, int64_t total) override
    {
        calls++;
        lastDone = done;
        lastTotal = total;
        return stopAt_ >= 0 && calls > stopAt_ ? 1 : 0;
    }
    int calls = 0;
    int64_t lastDone = -1, lastTotal = -1;

private:
    int stopAt_;
};

// Creates the parent folders first; a failed open ends only this helper through the ASSERT.
void writeHostFile(const std::string &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray readHostFile(const QString &path)
{
    QFile file(path);
    // A marker instead of empty data, so a missing file never equals expected content, not even
    // empty content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST_F(Bridge, DeviceOfTheReadyPhonePreparesLooksUpPullsAndLists)
{
    phonesim::PhoneSimFixture sim;
    auto &phone = sim.addPhone();
    // 300 KiB, that is 307200 bytes of 'p', which fileSize and the last progress call must both
    // report.
    QByteArray content(300 * 1024, 'p');
    writeHostFile(phone.hostPath("/sdcard/Download/notes.bin"), content);
    Statuses statuses;
    RunningBridge bridge(60000);
    ASSERT_TRUE(statuses.waitFor(SvConnectReady));
    std::shared_ptr<SvAndDevice> device = SvHandset::currentDevice();
    ASSERT_TRUE(device);
    // The phone is prepared before the lookups and pulls below.
    ASSERT_EQ(device->initialize(), 0);
    EXPECT_EQ(device->baseInfo()->serial().toStdString(), phone.serial());

    QString contacts;
    EXPECT_EQ(device->contactDbPath(&contacts), 0);
    EXPECT_TRUE(contacts.endsWith(".db")) << contacts.toStdString();
    int64_t size = 0;
    EXPECT_EQ(device->fileSize("/sdcard/Download/notes.bin", &size), 0);
    EXPECT_EQ(size, content.size());

    QTemporaryDir work;
    QString local = work.path() + "/notes.bin";
    ProgressCounter progress;
    ASSERT_EQ(device->pullFile("/sdcard/Download/notes.bin", local, &progress), 0);
    EXPECT_EQ(readHostFile(local), content);
    EXPECT_GT(progress.calls, 0);
    EXPECT_EQ(progress.lastDone, content.size());
    EXPECT_EQ(progress.lastTotal, content.size());

    /* A target that asks to stop ends the pull, and the earlier good copy
     * at the local path stays whole. */
    ProgressCounter stopping(0);
    // The test expects -88 from a pull that its target stopped.
    EXPECT_EQ(device->pullFile("/sdcard/Download/notes.bin", local, &stopping), -88);
    EXPECT_EQ(readHostFile(local), content);
    /* Without a target the pull goes on. */
    EXPECT_EQ(device->pullFile("/sdcard/Download/notes.bin", local, nullptr), 0);

    // Found by full path, so the test does not depend on the listing order.
    QVector<MediaInfo> photos = device->listPhotos();
    auto camera = std::find_if(photos.begin(), photos.end(), [](const MediaInfo &m) {
        return m.path == "/sdcard/DCIM/Camera/IMG_20240101_120000.jpg";
    });
    ASSERT_NE(camera, photos.end()) << photos.size();
    EXPECT_EQ(camera->name, "IMG_20240101_120000.jpg");
    EXPECT_GT(camera->size, 0u);
}

} // namespace
