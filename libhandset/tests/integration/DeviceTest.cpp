// The device object on simulated phones through the real adb: preparation
// (fresh phone, phone with the agent, unauthorised phone, an agent that
// listens late or never), database lookups, file size, chunked pulls with
// their progress rules, and the WhatsApp media pull.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "DeviceTestSupport.h"
#include "handset/CAnDevice.h"
#include "handset/handset.h"

using namespace handset_test;

namespace {

// The package directory under which the simulator keeps the installed agent's copy of its APK.
constexpr const char *kAgentPackage = "com.brightvale.service.android";
// Pull progress advances in steps of this size: a file of 2 chunks plus 12345 bytes reports 0, one
// chunk, two chunks, then its full size.
constexpr int64_t kChunk = 16 * 1024 * 1024;

// Lets DevicePtr release a device with AnDeleteDevice rather than delete.
struct DeviceDeleter {
    void operator()(AnDevice *device) const { AnDeleteDevice(device); }
};
using DevicePtr = std::unique_ptr<AnDevice, DeviceDeleter>;

/* The simulator keeps the installed package's own copy of the APK. */
std::string InstalledAgentApk(const phonesim::SimulatedPhone &phone)
{
    return phone.directory() + "/state/packages/" + kAgentPackage + "/base.apk";
}

mode_t ModeOf(const std::string &path)
{
    struct stat st;
    // Only permission and special bits are kept, and a path that cannot be stat'ed gives 0, so 0
    // doubles as a check that nothing exists there.
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

/* One prepared phone shared by the lookup and pull tests. */
class PreparedPhoneTest : public ::testing::Test {
protected:
    // Built once for the whole suite: the phone, its files and the prepared device are shared by
    // every test, so each test writes its phone and local files under names of its own.
    static void SetUpTestSuite()
    {
        sim_ = new phonesim::PhoneSimFixture;
        phone_ = &sim_->addPhone();
        /* Messages only in the second place of their list; the call log
         * only where Android 7+ keeps it. */
        std::string first = phone_->hostPath("/data/data/com.android.providers.telephony/databases/mmssms.db");
        // Removing the first place forces the messages lookup to go on to the second one.
        std::remove(first.c_str());
        WritePhoneFile(*phone_, "/dbdata/databases/com.android.providers.telephony/mmssms.db",
                       "SQLite format 3", 0660);
        WritePhoneFile(*phone_, "/data/data/com.android.providers.contacts/databases/calllog.db",
                       "SQLite format 3", 0660);
        // The result of preparation is stored rather than asserted here; SetUp checks it, so a
        // failed preparation fails each test with a clear message.
        info_ = new AndBaseInfo(RecordFor(*phone_));
        device_ = AnCreateDevice(info_);
        initResult_ = device_->AnInitialize(ProgressLog::Callback, &initProgress_);
        workDir_ = phonesim::makeTempDir("handset-device");
    }
    static void TearDownTestSuite()
    {
        AnDeleteDevice(device_);
        delete info_;
        phonesim::removeTree(workDir_);
        delete sim_;
    }
    // Each test in the suite needs a prepared device, so none runs on a failed preparation.
    void SetUp() override { ASSERT_EQ(initResult_, 0); }

    static phonesim::PhoneSimFixture *sim_;
    static phonesim::SimulatedPhone *phone_;
    static AndBaseInfo *info_;
    static AnDevice *device_;
    static int initResult_;
    static ProgressLog initProgress_;
    static std::string workDir_;
};

phonesim::PhoneSimFixture *PreparedPhoneTest::sim_ = nullptr;
phonesim::SimulatedPhone *PreparedPhoneTest::phone_ = nullptr;
AndBaseInfo *PreparedPhoneTest::info_ = nullptr;
AnDevice *PreparedPhoneTest::device_ = nullptr;
// Starts at -100 so that, if the suite set-up never reaches AnInitialize, SetUp's check against 0
// fails.
int PreparedPhoneTest::initResult_ = -100;
ProgressLog PreparedPhoneTest::initProgress_;
std::string PreparedPhoneTest::workDir_;

TEST_F(PreparedPhoneTest, FreshPhoneGetsAgentInstalledStartedOpenedForwardedAndPinged)
{
    // Preparation reports steps 1, 5, 6, 8, 9 and 10, always against a total of 10.
    EXPECT_EQ(initProgress_.Done(), (std::vector<int64_t>{1, 5, 6, 8, 9, 10}));
    for (const auto &call : initProgress_.calls)
        EXPECT_EQ(call.second, 10);
    EXPECT_EQ(ModeOf(InstalledAgentApk(*phone_)) != 0, true) << "agent not installed";
    // Preparation leaves these databases folders and files at mode 0777 on the phone.
    EXPECT_EQ(ModeOf(phone_->hostPath("/data/data/com.android.providers.telephony/databases")), 0777u);
    EXPECT_EQ(ModeOf(phone_->hostPath("/data/data/com.android.providers.contacts/databases/contacts2.db")),
              0777u);
    std::string forwards = sim_->adb().adb({"forward", "--list"}).output();
    for (uint16_t port : {DEVLINK_FILE_PORT, DEVLINK_MEDIA_PORT}) {
        // adb lists each forward as "tcp:<host port> tcp:<phone port>", so the exact pair is
        // searched for each agent port.
        std::string forward = "tcp:" + std::to_string(NetConnectionHostPort(port)) + " tcp:" + std::to_string(port);
        EXPECT_NE(forwards.find(forward), std::string::npos) << forwards;
    }
}

TEST_F(PreparedPhoneTest, DatabaseLookupsReturnTheFirstPlaceThatOpens)
{
    char path[256] = {0};
    ASSERT_EQ(device_->AnGetSmsDbPath(path), 0);
    EXPECT_STREQ(path, "/dbdata/databases/com.android.providers.telephony/mmssms.db");
    ASSERT_EQ(device_->AnGetContactDbPath(path), 0);
    EXPECT_STREQ(path, "/data/data/com.android.providers.contacts/databases/contacts2.db");
    ASSERT_EQ(device_->AnGetLogsPath(path), 0);
    EXPECT_STREQ(path, "/data/data/com.android.providers.contacts/databases/calllog.db");
    // A failed lookup must leave the caller's buffer exactly as it was.
    strcpy(path, "untouched");
    EXPECT_EQ(device_->AnGetCalendarDbPath(path), -1);
    EXPECT_EQ(device_->AnGetWhatsappMsgstorePath(path), -1);
    EXPECT_STREQ(path, "untouched");
}

TEST_F(PreparedPhoneTest, PullLargerThanOneChunkReportsIncreasingCountsEndingAtSize)
{
    const size_t size = 2 * kChunk + 12345;
    std::string content = PatternBytes(size);
    WritePhoneFile(*phone_, "/sdcard/Download/big.bin", content);
    int64_t reported = -1;
    ASSERT_EQ(device_->AnGetFileSize("/sdcard/Download/big.bin", &reported), 0);
    EXPECT_EQ(reported, static_cast<int64_t>(size));

    ProgressLog log;
    std::string local = workDir_ + "/big.bin";
    ASSERT_EQ(device_->AnPullFile("/sdcard/Download/big.bin", local.c_str(), ProgressLog::Callback, &log), 0);
    // Counts rise in whole chunks from 0 and end exactly at the file size, never past it.
    EXPECT_EQ(log.Done(), (std::vector<int64_t>{0, kChunk, 2 * kChunk, static_cast<int64_t>(size)}));
    for (const auto &call : log.calls)
        EXPECT_EQ(call.second, static_cast<int64_t>(size));
    // Compares the whole content, which catches bytes reordered or dropped between chunks.
    EXPECT_TRUE(ReadFile(local) == content) << "pulled bytes differ";
}

TEST_F(PreparedPhoneTest, CallbackAnsweringOneStopsBeforeAnyDataIsRead)
{
    WritePhoneFile(*phone_, "/sdcard/Download/stop.bin", PatternBytes(1000));
    ProgressLog log;
    // Stopping at the first call, the one reporting 0 bytes done, happens before any data is read.
    log.stopAtCall = 0;
    std::string local = workDir_ + "/stop.bin";
    EXPECT_EQ(device_->AnPullFile("/sdcard/Download/stop.bin", local.c_str(), ProgressLog::Callback, &log),
              AN_TRANSFER_STOPPED);
    EXPECT_EQ(log.Done(), std::vector<int64_t>{0});
    EXPECT_FALSE(Exists(local)) << "a stopped pull left a file under the name";

    /* Stopping once the data is written still leaves nothing: no partial
     * file under the name, no temporary beside it. */
    ProgressLog later;
    // The second call reports all 1000 bytes written, so this stop happens after the local data
    // exists and must still remove it.
    later.stopAtCall = 1;
    EXPECT_EQ(device_->AnPullFile("/sdcard/Download/stop.bin", local.c_str(), ProgressLog::Callback, &later),
              AN_TRANSFER_STOPPED);
    EXPECT_EQ(later.Done(), (std::vector<int64_t>{0, 1000}));
    EXPECT_FALSE(Exists(local));
    // Any temporary file named after stop.bin in the folder would show the stopped pull left
    // something behind.
    for (const std::string &name : FolderNames(workDir_))
        EXPECT_EQ(name.find("stop.bin"), std::string::npos) << name;
}

TEST_F(PreparedPhoneTest, EmptyAndMissingFiles)
{
    // An empty phone file must still produce an empty local file, with one progress call at 0.
    WritePhoneFile(*phone_, "/sdcard/Download/empty.txt", "");
    int64_t size = -1;
    ASSERT_EQ(device_->AnGetFileSize("/sdcard/Download/empty.txt", &size), 0);
    EXPECT_EQ(size, 0);
    ProgressLog log;
    std::string local = workDir_ + "/empty.txt";
    ASSERT_EQ(device_->AnPullFile("/sdcard/Download/empty.txt", local.c_str(), ProgressLog::Callback, &log), 0);
    EXPECT_EQ(ModeOf(local) != 0, true);
    EXPECT_EQ(ReadFile(local).size(), 0u);
    EXPECT_EQ(log.Done(), std::vector<int64_t>{0});

    // -1 is the size lookup's code for a phone file that cannot be opened.
    EXPECT_EQ(device_->AnGetFileSize("/sdcard/Download/missing.bin", &size), -1);
    std::string missingLocal = workDir_ + "/missing.bin";
    // -2 is the open failure, checked before any local file is created.
    EXPECT_EQ(device_->AnPullFile("/sdcard/Download/missing.bin", missingLocal.c_str(), nullptr, nullptr), -2);
    EXPECT_EQ(ModeOf(missingLocal), 0u) << "no local file for a missing phone file";
    // A local path in a folder that does not exist gives -1, the local file code.
    EXPECT_EQ(device_->AnPullFile("/sdcard/Download/empty.txt", (workDir_ + "/no/such/dir/x").c_str(),
                                  nullptr, nullptr),
              -1);

    /* A missing phone file leaves an earlier copy as it was. */
    std::string kept = workDir_ + "/kept.bin";
    // An existing local file must survive a pull whose phone file cannot be opened.
    std::ofstream(kept) << "earlier copy";
    EXPECT_EQ(device_->AnPullFile("/sdcard/Download/missing.bin", kept.c_str(), nullptr, nullptr), -2);
    EXPECT_EQ(ReadFile(kept), "earlier copy");
}

TEST_F(PreparedPhoneTest, WhatsAppMediaPulledFromTheClassicPlace)
{
    WritePhoneFile(*phone_, "/sdcard/WhatsApp/Media/WhatsApp Images/IMG-20240101-WA0001.jpg", "jpeg-bytes");
    std::string local = workDir_ + "/whats dir";
    // The local folder name contains a space, so it must reach the pull as one path.
    EXPECT_EQ(device_->AnPullWhatsDir(local.c_str()), 0);
    EXPECT_EQ(ReadFile(local + "/WhatsApp Images/IMG-20240101-WA0001.jpg"), "jpeg-bytes");
}

TEST_F(PreparedPhoneTest, MediaCatalogueListsThePhonesPhotos)
{
    // head is a dummy: the found media chain starts at head.next, and MediaBeanFreeChain frees
    // what hangs from it.
    MediaBean head{};
    uint32_t count = 0;
    ASSERT_EQ(device_->AnListPhotos(&head, &count), 0);
    std::vector<std::string> paths;
    for (MediaBean *bean = head.next; bean; bean = bean->next)
        paths.push_back(bean->path);
    MediaBeanFreeChain(&head);
    // The reported count must match the length of the chain.
    EXPECT_EQ(count, paths.size());
    EXPECT_NE(std::find(paths.begin(), paths.end(), "/sdcard/DCIM/Camera/IMG_20240101_120000.jpg"), paths.end());
    /* A bare file name cannot be added: nothing is sent. */
    EXPECT_EQ(device_->AnAddPhoto("bare.jpg", nullptr, nullptr), -1);
}

TEST(DeviceRootTest, RootProbeSeesTheRootShellPrompt)
{
    phonesim::PhoneSimFixture sim;
    auto &rooted = sim.addPhone();
    phonesim::PhoneOptions plain;
    plain.rooted = false;
    auto &unrooted = sim.addPhone(plain);
    AndBaseInfo rootedInfo = RecordFor(rooted);
    AndBaseInfo unrootedInfo = RecordFor(unrooted);
    // Each phone is probed on its own serial, so the rooted and unrooted answers cannot be
    // confused.
    EXPECT_TRUE(AnDeviceIsRoot(&rootedInfo));
    EXPECT_FALSE(AnDeviceIsRoot(&unrootedInfo));
    // A null record gives false rather than a probe.
    EXPECT_FALSE(AnDeviceIsRoot(nullptr));
}

TEST(DevicePreparationTest, PhoneWithAgentIsForceStoppedAndStartedWithoutInstall)
{
    phonesim::PhoneSimFixture sim;
    auto &phone = sim.addPhone();
    AndBaseInfo info = RecordFor(phone);
    DevicePtr device(AnCreateDevice(&info));
    // The first preparation installs the agent, giving the APK copy that the second preparation
    // must leave in place.
    ASSERT_EQ(device->AnInitialize(nullptr, nullptr), 0);
    struct stat installed;
    ASSERT_EQ(stat(InstalledAgentApk(phone).c_str(), &installed), 0);

    ProgressLog log;
    ASSERT_EQ(device->AnInitialize(ProgressLog::Callback, &log), 0);
    EXPECT_EQ(log.Done(), (std::vector<int64_t>{1, 5, 6, 8, 9, 10}));
    struct stat again;
    ASSERT_EQ(stat(InstalledAgentApk(phone).c_str(), &again), 0);
    // The same inode and modification time mean the APK was neither replaced nor rewritten.
    EXPECT_EQ(again.st_ino, installed.st_ino) << "the agent was installed again";
    EXPECT_EQ(again.st_mtim.tv_nsec, installed.st_mtim.tv_nsec);
    char path[256];
    // Lookups work over the channels opened by the second preparation.
    EXPECT_EQ(device->AnGetContactDbPath(path), 0) << "the new channels answer";
}

TEST(DevicePreparationTest, UnauthorisedPhoneGivesMinus22BeforeAnyInstall)
{
    phonesim::PhoneSimFixture sim;
    phonesim::PhoneOptions options;
    options.authorized = false;
    auto &phone = sim.addPhone(options);
    // Built by hand from the serial with the present flag set, instead of with RecordFor.
    AndBaseInfo info{};
    snprintf(info.serial, sizeof info.serial, "%s", phone.serial().c_str());
    info.present = 1;
    DevicePtr device(AnCreateDevice(&info));
    ProgressLog log;
    EXPECT_EQ(device->AnInitialize(ProgressLog::Callback, &log), AN_INIT_UNAUTHORIZED);
    // Only step 1 is reported before the refusal, and nothing is installed.
    EXPECT_EQ(log.Done(), std::vector<int64_t>{1});
    EXPECT_EQ(ModeOf(InstalledAgentApk(phone)), 0u) << "installed on an unauthorised phone";
}

/* The agent of a real phone listens only a while after "am start" (its
 * service starts, runs su, the user may have to grant root first). */
TEST(DevicePreparationTest, AgentThatListensLateIsWaitedFor)
{
    phonesim::PhoneSimFixture sim;
    phonesim::PhoneOptions options;
    // The agent starts listening 2000 ms after it is started, which preparation must wait through.
    options.agentDelayMs = 2000;
    auto &phone = sim.addPhone(options);
    AndBaseInfo info = RecordFor(phone);
    DevicePtr device(AnCreateDevice(&info));
    ProgressLog log;
    ASSERT_EQ(device->AnInitialize(ProgressLog::Callback, &log), 0);
    EXPECT_EQ(log.Done(), (std::vector<int64_t>{1, 5, 6, 8, 9, 10}));
    char path[256];
    EXPECT_EQ(device->AnGetContactDbPath(path), 0) << "the file channel answers";
}

TEST(DevicePreparationTest, AgentThatNeverListensFailsWithThePingCodeAtTheDeadline)
{
    phonesim::PhoneSimFixture sim;
    phonesim::PhoneOptions options;
    options.agentDelayMs = phonesim::PhoneOptions::kAgentNeverListens;
    auto &phone = sim.addPhone(options);
    AndBaseInfo info = RecordFor(phone);
    CAnDevice device(&info);
    const auto deadline = std::chrono::milliseconds(1500);
    // A short deadline keeps the test quick; the elapsed time below shows preparation waited the
    // whole deadline.
    device.SetAgentStartDeadline(deadline);
    ProgressLog log;
    const auto start = std::chrono::steady_clock::now();
    /* adb's forward accepts the connection and closes it: the ping fails. */
    EXPECT_EQ(device.AnInitialize(ProgressLog::Callback, &log), AN_INIT_PING_FAILED);
    EXPECT_GE(std::chrono::steady_clock::now() - start, deadline) << "gave up before the deadline";
    // Progress ends at step 9 and never reports 10.
    EXPECT_EQ(log.Done(), (std::vector<int64_t>{1, 5, 6, 8, 9}));
    char path[256];
    // A device whose preparation failed gives no lookup results.
    EXPECT_NE(device.AnGetContactDbPath(path), 0);
}

/* Installs a stand-in agent program in the phone's service package. */
void InstallAgentStandIn(phonesim::PhoneSimFixture &sim, phonesim::SimulatedPhone &phone, const char *program)
{
    std::string work = phonesim::makeTempDir("handset-stand-in");
    std::string apk = work + "/service.apk", error;
    // Builds a service APK that runs the given agent program, then pushes and installs it over the
    // existing package.
    ASSERT_TRUE(phonesim::serviceApkWithAgent(program, apk, &error)) << error;
    ASSERT_EQ(sim.adb().adb({"-s", phone.serial(), "push", apk, "/data/local/tmp/service.apk"}).exitCode, 0);
    ASSERT_EQ(sim.shell(phone, "pm install -r /data/local/tmp/service.apk").exitCode, 0);
    phonesim::removeTree(work);
}

/* Something that listens and answers wrongly will not answer better later. */
TEST(DevicePreparationTest, AgentAnsweringThePingWronglyFailsAtOnce)
{
    phonesim::PhoneSimFixture sim;
    auto &phone = sim.addPhone();
    InstallAgentStandIn(sim, phone, HANDSET_MISANSWERING_AGENT);

    AndBaseInfo info = RecordFor(phone);
    DevicePtr device(AnCreateDevice(&info));
    ProgressLog log;
    EXPECT_EQ(device->AnInitialize(ProgressLog::Callback, &log), AN_INIT_PING_FAILED);
    // Failing with the same steps as the silent agent, without waiting out a deadline, shows a
    // wrong answer is final.
    EXPECT_EQ(log.Done(), (std::vector<int64_t>{1, 5, 6, 8, 9}));
}

/* An agent that takes the connection and never answers ends preparation
 * with the ping code instead of holding it forever. */
TEST(DevicePreparationTest, AgentThatNeverAnswersThePingFails)
{
    phonesim::PhoneSimFixture sim;
    auto &phone = sim.addPhone();
    InstallAgentStandIn(sim, phone, HANDSET_SILENT_AGENT);

    AndBaseInfo info = RecordFor(phone);
    CAnDevice device(&info);
    // With a 1 ms start deadline, this test ends only if the ping itself stops waiting for an
    // answer.
    device.SetAgentStartDeadline(std::chrono::milliseconds(1));
    ProgressLog log;
    EXPECT_EQ(device.AnInitialize(ProgressLog::Callback, &log), AN_INIT_PING_FAILED);
    EXPECT_EQ(log.Done(), (std::vector<int64_t>{1, 5, 6, 8, 9}));
}

TEST(DevicePreparationTest, WhatsAppMediaOfAndroid11PulledWhenClassicFolderIsMissing)
{
    phonesim::PhoneSimFixture sim;
    auto &phone = sim.addPhone();
    // Only the newer location has media, so the pull must fall back to it.
    WritePhoneFile(phone, "/sdcard/Android/media/com.whatsapp/WhatsApp/Media/WhatsApp Audio/AUD-1.opus",
                   "opus-bytes");
    AndBaseInfo info = RecordFor(phone);
    DevicePtr device(AnCreateDevice(&info));
    std::string work = phonesim::makeTempDir("handset-whats");
    std::string local = work + "/Media";
    EXPECT_EQ(device->AnPullWhatsDir(local.c_str()), 0);
    EXPECT_EQ(ReadFile(local + "/WhatsApp Audio/AUD-1.opus"), "opus-bytes");
    phonesim::removeTree(work);
}

/* The agent process of a simulated phone: the child of the simulator named
 * "agent" (-1 when there is none). */
pid_t AgentPidOf(const phonesim::SimulatedPhone &phone)
{
    DIR *proc = opendir("/proc");
    if (!proc)
        return -1;
    pid_t found = -1;
    while (const dirent *entry = readdir(proc)) {
        // Entries of /proc that are not process numbers give 0 from atoi and are skipped.
        const pid_t pid = static_cast<pid_t>(atoi(entry->d_name));
        if (pid <= 0)
            continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        /* "pid (comm) state ppid ..." */
        const size_t close = line.rfind(')');
        /* The agent runs as the package's native library. */
        if (close == std::string::npos ||
            line.compare(line.find('(') + 1, close - line.find('(') - 1, "libagent.so") != 0)
            continue;
        char state = 0;
        int parent = 0;
        // Reads the state and parent id that follow the name; only a child of this phone's
        // simulator process counts.
        if (sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == phone.pid())
            found = pid;
    }
    closedir(proc);
    return found;
}

/* Stops a process for one scope (as a phone whose agent hangs) and makes
 * sure it runs again by `resumeAfter` at the latest. */
class StoppedProcess {
public:
    StoppedProcess(pid_t pid, std::chrono::seconds resumeAfter) : pid_(pid)
    {
        // SIGSTOP cannot be caught, and the wait for state 'T' ensures the process is stopped
        // before the constructor returns.
        kill(pid_, SIGSTOP);
        WaitFor([this] { return State() == 'T'; }, 5);
        watchdog_ = std::thread([this, resumeAfter] {
            std::unique_lock<std::mutex> lock(mutex_);
            // Ends early when the destructor sets done_; either way SIGCONT is sent exactly once,
            // so a failed test cannot leave the agent stopped.
            ended_.wait_for(lock, resumeAfter, [this] { return done_; });
            kill(pid_, SIGCONT);
        });
    }
    ~StoppedProcess()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        ended_.notify_all();
        // Joining waits for the SIGCONT, so the process runs again before the object is gone.
        watchdog_.join();
    }

private:
    char State() const
    {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        // The state letter sits two characters after ')' (past one space); an unreadable stat line
        // gives 0.
        return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : 0;
    }

    pid_t pid_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread watchdog_;
};

TEST(DeviceStalledAgentTest, APullFromAHangingAgentAsksTheProgressCallbackWhichCanStopIt)
{
    phonesim::PhoneSimFixture sim;
    auto &phone = sim.addPhone();
    AndBaseInfo info = RecordFor(phone);
    DevicePtr device(AnCreateDevice(&info));
    ASSERT_EQ(device->AnInitialize(nullptr, nullptr), 0);
    const pid_t agent = AgentPidOf(phone);
    ASSERT_GT(agent, 0);
    WritePhoneFile(phone, "/sdcard/Download/held.bin", PatternBytes(1000));
    std::string work = phonesim::makeTempDir("handset-stalled");

    /* The agent hangs once the pull has begun; the user then stops it. */
    struct Hang {
        ProgressLog log;
        pid_t agent;
        std::unique_ptr<StoppedProcess> stopped;
        static int Callback(int64_t done, int64_t total, void *context)
        {
            auto *hang = static_cast<Hang *>(context);
            // On the first call, before any data moves, the agent is stopped for at most 20
            // seconds.
            if (hang->log.calls.empty())
                hang->stopped = std::make_unique<StoppedProcess>(hang->agent, std::chrono::seconds(20));
            ProgressLog::Callback(done, total, &hang->log);
            // The pull is let run on the first call and stopped on the second.
            return hang->log.calls.size() >= 2 ? 1 : 0;
        }
    } hang;
    hang.agent = agent;
    EXPECT_EQ(device->AnPullFile("/sdcard/Download/held.bin", (work + "/held.bin").c_str(), Hang::Callback, &hang),
              AN_TRANSFER_STOPPED);
    /* Asked again while waiting, with the counts reached so far. */
    EXPECT_EQ(hang.log.calls, (std::vector<std::pair<int64_t, int64_t>>{{0, 1000}, {0, 1000}}));
    // Resumes the agent now instead of at the 20-second watchdog, before the phone is torn down.
    hang.stopped.reset();
    phonesim::removeTree(work);
}

} // namespace
