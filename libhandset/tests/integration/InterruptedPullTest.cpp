// Pulls whose link breaks midway, through the real adb: the phone is
// unplugged or the adb server is killed at a chosen byte count. A file pull
// fails and leaves the earlier complete copy untouched with no temporary
// beside it, as does one stopped by its callback, one that cannot write on
// (the disk full) or one whose file shrinks on the phone meanwhile; the
// WhatsApp folder pull says it is incomplete and keeps what arrived.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "DeviceTestSupport.h"
#include "handset/handset.h"

using namespace handset_test;

namespace {

constexpr int64_t kMiB = 1024 * 1024;

struct DeviceDeleter {
    void operator()(AnDevice *device) const { AnDeleteDevice(device); }
};

/* A prepared phone of its own: an interruption leaves it unusable. */
struct PreparedPhone {
    phonesim::PhoneSimFixture sim;
    phonesim::SimulatedPhone *phone;
    AndBaseInfo info;
    std::unique_ptr<AnDevice, DeviceDeleter> device;
    std::string work = phonesim::makeTempDir("handset-interrupted");

    PreparedPhone() : phone(&sim.addPhone()), info(RecordFor(*phone)), device(AnCreateDevice(&info)) {}
    ~PreparedPhone() { phonesim::removeTree(work); }
};

/* Breaks the link once the pull has reached `at` bytes. */
struct InterruptAt {
    PreparedPhone *prepared;
    Interruption how;
    int64_t at;
    bool done = false;

    static int Callback(int64_t doneBytes, int64_t, void *context)
    {
        auto *self = static_cast<InterruptAt *>(context);
        if (!self->done && doneBytes >= self->at) {
            Interrupt(self->prepared->sim, *self->prepared->phone, self->how);
            self->done = true;
        }
        return 0;
    }
};

class InterruptedPullTest : public ::testing::TestWithParam<Interruption> {};

TEST_P(InterruptedPullTest, FailedRepullKeepsTheCompleteCopyAndLeavesNoTemporary)
{
    PreparedPhone p;
    ASSERT_EQ(p.device->AnInitialize(nullptr, nullptr), 0);
    const std::string content = PatternBytes(64 * kMiB);
    WritePhoneFile(*p.phone, "/sdcard/Download/big.bin", content);
    const std::string local = p.work + "/big.bin";
    ASSERT_EQ(p.device->AnPullFile("/sdcard/Download/big.bin", local.c_str(), nullptr, nullptr), 0);
    ASSERT_TRUE(ReadFile(local) == content);

    /* The second chunk has been written when the link breaks. */
    InterruptAt interrupt{&p, GetParam(), 32 * kMiB};
    EXPECT_EQ(p.device->AnPullFile("/sdcard/Download/big.bin", local.c_str(), InterruptAt::Callback, &interrupt),
              -4);
    ASSERT_TRUE(interrupt.done) << "the link was not broken midway";
    EXPECT_TRUE(ReadFile(local) == content) << "the complete copy was damaged";
    EXPECT_EQ(FolderNames(p.work), std::vector<std::string>{"big.bin"}) << "a temporary was left";
}

/* What the progress callback does once the pull has reached `at` bytes. */
struct ActAt {
    int64_t at;
    std::function<void()> act;
    bool stop = false;
    bool done = false;

    static int Callback(int64_t doneBytes, int64_t, void *context)
    {
        auto *self = static_cast<ActAt *>(context);
        if (self->done || doneBytes < self->at)
            return 0;
        self->done = true;
        if (self->act)
            self->act();
        return self->stop ? 1 : 0;
    }
};

/* Files of this process may grow no further than `bytes` while it lives,
 * as on a disk that fills up: writes past it fail (EFBIG) instead of
 * raising SIGXFSZ. */
struct FileSizeLimit {
    rlimit before{};
    void (*handler)(int) = SIG_DFL;
    bool set = false;
    void Set(rlim_t bytes)
    {
        set = true;
        getrlimit(RLIMIT_FSIZE, &before);
        handler = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = before;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    void Restore()
    {
        if (!set)
            return;
        setrlimit(RLIMIT_FSIZE, &before);
        signal(SIGXFSZ, handler);
        set = false;
    }
    ~FileSizeLimit() { Restore(); }
};

/* A pull stopped midway, failed midway on the phone's side or unable to
 * write on (the disk full) ends as it always did: its code, the earlier
 * copy whole, no temporary. A stopped or unwritable pull leaves the file
 * channel serving the next pull (every read asked for was answered); an
 * agent whose file shrinks under an answer it has begun ends the
 * connection, so the shrunk case may leave it closed. */
TEST(EndedPullTest, StoppedUnwritableOrShrunkMidwayKeepsTheCompleteCopyAndTheChannel)
{
    PreparedPhone p;
    ASSERT_EQ(p.device->AnInitialize(nullptr, nullptr), 0);
    const std::string phonePath = "/sdcard/Download/big.bin";
    const std::string content = PatternBytes(64 * kMiB);
    const std::string local = p.work + "/big.bin";
    struct Case {
        const char *name;
        bool stop;
        bool shrink;
        bool diskFull;
        int expected;
    } cases[] = {
        {"stopped by the callback", true, false, false, AN_TRANSFER_STOPPED},
        {"the disk filled up", false, false, true, AN_PULL_LOCAL_WRITE_FAILED},
        {"file shrank on the phone", false, true, false, -4},  /* last: may close the channel */
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WritePhoneFile(*p.phone, phonePath, content);
        ASSERT_EQ(p.device->AnPullFile(phonePath.c_str(), local.c_str(), nullptr, nullptr), 0);

        ActAt midway{16 * kMiB, {}};
        midway.stop = c.stop;
        if (c.shrink)
            midway.act = [&] { ASSERT_EQ(truncate(p.phone->hostPath(phonePath).c_str(), 8 * kMiB), 0); };
        FileSizeLimit limit;
        if (c.diskFull)
            midway.act = [&] { limit.Set(40 * kMiB); };
        EXPECT_EQ(p.device->AnPullFile(phonePath.c_str(), local.c_str(), ActAt::Callback, &midway), c.expected);
        limit.Restore();
        ASSERT_TRUE(midway.done) << "the pull did not get midway";
        EXPECT_TRUE(ReadFile(local) == content) << "the complete copy was damaged";
        EXPECT_EQ(FolderNames(p.work), std::vector<std::string>{"big.bin"}) << "a temporary was left";

        if (c.shrink)
            continue; /* the agent may have closed the channel (hence the last case) */
        const std::string small = PatternBytes(3 * kMiB + 7);
        WritePhoneFile(*p.phone, "/sdcard/Download/next.bin", small);
        const std::string next = p.work + "/next.bin";
        ASSERT_EQ(p.device->AnPullFile("/sdcard/Download/next.bin", next.c_str(), nullptr, nullptr), 0)
            << "the file channel is out of step";
        EXPECT_TRUE(ReadFile(next) == small);
        std::remove(next.c_str());
    }
}

/* Adb writes the folder file by file; the watcher breaks the link once the
 * large file has `at` bytes, far from its end. */
TEST_P(InterruptedPullTest, WhatsAppFolderPullSaysItIsIncompleteAndKeepsWhatArrived)
{
    PreparedPhone p;
    const std::string media = "/sdcard/WhatsApp/Media";
    WritePhoneFile(*p.phone, media + "/WhatsApp Images/IMG-1.jpg", PatternBytes(100000));
    WritePhoneFile(*p.phone, media + "/WhatsApp Video/VID-1.mp4", "");
    /* Large and sparse: quick to make, slow enough to pull that the watcher
     * always breaks the link long before the end. */
    ASSERT_EQ(truncate(p.phone->hostPath(media + "/WhatsApp Video/VID-1.mp4").c_str(), 2048 * kMiB), 0);

    const std::string local = p.work + "/Media";
    const std::string bigLocal = local + "/WhatsApp Video/VID-1.mp4";
    std::atomic<bool> interrupted{false}, pullEnded{false};
    std::thread watcher([&] {
        struct stat st;
        while (!pullEnded && !(stat(bigLocal.c_str(), &st) == 0 && st.st_size >= 64 * kMiB))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (!pullEnded) {
            Interrupt(p.sim, *p.phone, GetParam());
            interrupted = true;
        }
    });
    int result = p.device->AnPullWhatsDir(local.c_str());
    pullEnded = true;
    watcher.join();

    ASSERT_TRUE(interrupted) << "the pull ended before the link broke";
    EXPECT_EQ(result, AN_PULL_INCOMPLETE);
    std::string image = local + "/WhatsApp Images/IMG-1.jpg";
    if (Exists(image)) {
        EXPECT_TRUE(ReadFile(image) == PatternBytes(100000)) << "a file that arrived is damaged";
    }
    EXPECT_FALSE(FolderNames(local).empty()) << "what arrived was removed";
}

INSTANTIATE_TEST_SUITE_P(Interruptions, InterruptedPullTest,
                         ::testing::Values(Interruption::Unplug, Interruption::AdbServerKilled),
                         [](const auto &info) {
                             return info.param == Interruption::Unplug ? std::string("Unplug")
                                                                       : std::string("AdbServerKilled");
                         });

TEST(WhatsAppPullTest, UnpluggedPhoneGivesFailureAndNoFolder)
{
    PreparedPhone p;
    WritePhoneFile(*p.phone, "/sdcard/WhatsApp/Media/WhatsApp Images/IMG-1.jpg", "jpeg-bytes");
    ASSERT_EQ(p.phone->control("unplug"), "ok");
    const std::string local = p.work + "/Media";
    EXPECT_EQ(p.device->AnPullWhatsDir(local.c_str()), AN_PULL_FAILED);
    EXPECT_FALSE(Exists(local));
    EXPECT_EQ(p.device->AnPullWhatsDir("/tmp/quote\"d"), AN_PULL_FAILED);
}

} // namespace
