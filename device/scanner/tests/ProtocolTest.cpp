// The TestDisk program driven over its two TCP connections by libdevlink's
// scan control client, on a private loopback address.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "HostileSectors.h"
#include "MediaSamples.h"
#include "PhoneAddress.h"
#include "devlink/devlink.h"

using namespace testdisk_tests;
using namespace std::chrono_literals;

namespace {

// Phone-side folder the scanner restores into. Every reported path must start with it, and erase
// must refuse anything that is not a file inside it.
const std::string kRestorePhoneDir = "/data/local/tmp/sv_recover.1/";

// An image with deleted files and one live file, made once.
class ScanImage : public ::testing::Environment {
public:
    // Runs once before any test. Five samples, one per kind, are written under /DCIM and then
    // deleted inside the image, and their exact bytes are kept in deleted so tests can match
    // restored files by content. live.jpg stays in place.
    void SetUp() override {
        std::string src = dir.path() + "/src";
        run("mkdir -p '" + src + "/DCIM'");
        std::vector<std::string> deletePaths;
        for (const char* kind : {"jpg", "png", "mp3", "pdf", "ogg"}) {
            Sample s = makeSample(dir.path(), kind, 5);
            writeFile(src + "/DCIM/" + s.name, s.bytes);
            deletePaths.push_back("/DCIM/" + s.name);
            deleted.push_back(s.bytes);
        }
        Sample live = makeSample(dir.path(), "jpg", 6);
        writeFile(src + "/DCIM/live.jpg", live.bytes);
        image = dir.path() + "/userdata.img";
        ASSERT_TRUE(makeImage(image, src, 64, "", deletePaths));
    }
    TempDir dir;
    std::string image;
    std::vector<Bytes> deleted;
};
// Registered during static initialisation, so gtest owns the object and runs SetUp before the
// first test. The raw pointer is kept only to read image and deleted.
ScanImage* gImage = static_cast<ScanImage*>(::testing::AddGlobalTestEnvironment(new ScanImage));

// One TestDisk process on 127.0.0.x with a phone root of its own.
class ScannerProcess {
public:
    // The default device is read when a test constructs the process, which is after the
    // environment's SetUp has filled in image.
    explicit ScannerProcess(unsigned ioPauseMs, const std::string& device = gImage->image) {
        // A loopback address of its own, held as simulated phones hold theirs.
        std::string error;
        // Failing to take the address throws, so the test fails instead of starting a scanner on
        // an address already held.
        if (!addressLock_.take("", unsigned(getpid()), &error))
            throw std::runtime_error(error);
        address = addressLock_.address();
        // Without PS_STAGE_DIR, the program is looked up under a stage folder relative to the
        // working directory.
        const char* stage = std::getenv("PS_STAGE_DIR");
        std::string program = std::string(stage ? stage : "stage") + "/Resources/x86_64/TestDisk";
        std::string pause = std::to_string(ioPauseMs);
        // Every string the child needs is built before fork, so the child only calls execl and, if
        // that returns, _exit with 127, which skips the parent's exit handlers.
        pid_ = fork();
        if (pid_ == 0) {
            execl(program.c_str(), "TestDisk", "--root", root.path().c_str(), "--address", address.c_str(),
                  "--device", device.c_str(), "--io-pause-ms", pause.c_str(), nullptr);
            _exit(127);
        }
    }
    ~ScannerProcess() {
        // A scanner still running is killed and reaped so no child outlives the test; one already
        // reaped by exited() is left alone.
        if (pid_ > 0 && !exited()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        NetConnectionFree(control);
    }

    // Connects the control connection and pings, as the device core does.
    bool connect() {
        // Up to 100 attempts 50 ms apart give the child about five seconds to start listening. A
        // ping that does not return 0 also counts as failure.
        for (int i = 0; i < 100 && !control; ++i) {
            control = NetConnectionOpen(address.c_str(), DEVLINK_SCAN_PORT);
            if (!control) std::this_thread::sleep_for(50ms);
        }
        return control && TestPing(control) == 0;
    }

    // Polls every 20 ms and returns false if the child is still running when the limit passes.
    bool waitForExit(std::chrono::milliseconds limit) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (exited()) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    std::string hostPath(const std::string& phonePath) const { return root.path() + phonePath; }

    TempDir root;
    phonesim::PhoneAddress addressLock_;
    std::string address;
    NetConnection* control = nullptr;

private:
    bool exited() {
        // Once reaped, the child can no longer be waited for, so the first successful WNOHANG wait
        // is remembered in reaped_.
        if (reaped_) return true;
        int status;
        if (waitpid(pid_, &status, WNOHANG) == pid_) reaped_ = true;
        return reaped_;
    }
    pid_t pid_ = -1;
    bool reaped_ = false;
};

// Collects what the scan reports through the C callbacks, which receive this object as ctx. The
// mutex is needed because the pause test reads count() from the main thread while the scan
// delivers events.
struct Events {
    std::mutex mutex;
    std::vector<std::string> files;
    std::vector<int> errors;
    std::vector<std::pair<int64_t, int64_t>> progress;
    std::function<void()> onFirstProgress;
    size_t count() {
        std::lock_guard<std::mutex> lock(mutex);
        return files.size() + errors.size() + progress.size();
    }
    static void file(const char* path, void* ctx) {
        auto* e = static_cast<Events*>(ctx);
        std::lock_guard<std::mutex> lock(e->mutex);
        e->files.push_back(path);
    }
    static void error(int code, void* ctx) {
        auto* e = static_cast<Events*>(ctx);
        std::lock_guard<std::mutex> lock(e->mutex);
        e->errors.push_back(code);
    }
    static void progressed(int64_t done, int64_t total, void* ctx) {
        auto* e = static_cast<Events*>(ctx);
        bool first;
        {
            std::lock_guard<std::mutex> lock(e->mutex);
            first = e->progress.empty();
            e->progress.emplace_back(done, total);
        }
        // The hook fires only for the first progress report. It runs after the lock is released,
        // so its own request to the scanner never holds the mutex that count() waits on.
        if (first && e->onFirstProgress) e->onFirstProgress();
    }
};

// Returns when the scan has ended, with its callbacks already delivered; 0 means success.
uint32_t startScan(ScannerProcess& scanner, Events& events) {
    return NDDStartScan(scanner.control, 0, Events::file, Events::error, Events::progressed, &events);
}

TEST(ScannerProtocol, ScanRestoresDeletedFilesAndErasesOnlyInsideItsFolder) {
    ScannerProcess scanner(0);
    ASSERT_TRUE(scanner.connect());
    Events events;
    ASSERT_EQ(startScan(scanner, events), 0u);
    EXPECT_TRUE(events.errors.empty());
    ASSERT_FALSE(events.progress.empty());
    // A last report with done equal to total shows the scan ran to the end.
    EXPECT_EQ(events.progress.back().first, events.progress.back().second);
    ASSERT_EQ(events.files.size(), gImage->deleted.size());
    std::set<Bytes> restored;
    for (const std::string& phonePath : events.files) {
        // rfind with position 0 can only match at the start, so this is a prefix test.
        ASSERT_EQ(phonePath.rfind(kRestorePhoneDir, 0), 0u) << phonePath;
        restored.insert(readFile(scanner.hostPath(phonePath)));
    }
    // The count already equals the number of deleted files, so finding each deleted content among
    // the restored ones means every file came back byte for byte.
    for (const Bytes& b : gImage->deleted) EXPECT_EQ(restored.count(b), 1u);

    // Erase: a restored file goes; nothing outside the folder can.
    const std::string first = events.files[0];
    EXPECT_EQ(NDDEraseFile(scanner.control, first.c_str()), 0u);
    EXPECT_NE(access(scanner.hostPath(first).c_str(), F_OK), 0);
    // Erasing the same file again reports ENOENT, compared as a 32-bit value.
    EXPECT_EQ(NDDEraseFile(scanner.control, first.c_str()), static_cast<uint32_t>(ENOENT));
    writeFile(scanner.hostPath("/data/local/tmp/keep.txt"), Bytes{'k'});
    // A sibling of the folder, a path climbing out through .., the folder's parent, the folder
    // itself and the empty string must each be refused.
    for (const std::string& outside :
         {std::string("/data/local/tmp/keep.txt"), kRestorePhoneDir + "../keep.txt", kRestorePhoneDir + "..",
          kRestorePhoneDir, std::string("")}) {
        EXPECT_NE(NDDEraseFile(scanner.control, outside.c_str()), 0u) << outside;
    }
    EXPECT_EQ(access(scanner.hostPath("/data/local/tmp/keep.txt").c_str(), F_OK), 0);
    // The other restored file still exists, so the erase removed only the one named.
    EXPECT_EQ(access(scanner.hostPath(events.files[1]).c_str(), F_OK), 0);

    // The scanner leaves once its host has closed the control connection.
    NetConnectionClose(scanner.control);
    // Closing the connection alone, with no stop request, must make the scanner exit within five
    // seconds.
    EXPECT_TRUE(scanner.waitForExit(5s));
}

TEST(ScannerProtocol, PauseHoldsTheScanUntilResume) {
    ScannerProcess scanner(25);  // 16 reads of 4 MiB, 25 ms apart
    ASSERT_TRUE(scanner.connect());
    Events events;
    std::atomic<bool> ended{false};
    std::atomic<uint32_t> pauseResult{99};
    // The pause request is sent from the first progress callback, while NDDStartScan is still
    // running on the scan thread. pauseResult keeps 99 if the hook never runs.
    events.onFirstProgress = [&] { pauseResult = NDDPauseScan(scanner.control); };
    std::thread scan([&] {
        EXPECT_EQ(startScan(scanner, events), 0u);
        ended = true;
    });
    while (events.count() == 0) std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(400ms);  // let what was under way arrive
    EXPECT_EQ(pauseResult.load(), 0u);
    size_t held = events.count();
    std::this_thread::sleep_for(400ms);
    // No event may arrive during a further 400 ms of pause, and the start call must still be
    // waiting.
    EXPECT_EQ(events.count(), held);
    EXPECT_FALSE(ended.load());
    // After resume, the same call runs to completion, so the full set of files still arrives.
    EXPECT_EQ(NDDResumeScan(scanner.control), 0u);
    scan.join();
    EXPECT_TRUE(events.errors.empty());
    EXPECT_EQ(events.progress.back().first, events.progress.back().second);
    EXPECT_EQ(events.files.size(), gImage->deleted.size());
}

TEST(ScannerProtocol, StopEndsTheScanWithError22AndTheScannerLeaves) {
    ScannerProcess scanner(25);
    ASSERT_TRUE(scanner.connect());
    Events events;
    std::thread stopper;
    std::atomic<uint32_t> stopResult{99};
    // The hook only starts a thread, so the progress callback returns at once while the stop
    // request runs alongside the scan. The thread is joined after startScan returns.
    events.onFirstProgress = [&] { stopper = std::thread([&] { stopResult = NDDStopScan(scanner.control); }); };
    EXPECT_EQ(startScan(scanner, events), 0u);
    stopper.join();
    EXPECT_EQ(stopResult.load(), 0u);
    // A stopped scan still returns 0 from the start call and reports the stop as the single error
    // 22.
    EXPECT_EQ(events.errors, std::vector<int>{22});
    // The last progress report falls short of the total, so the scan ended early.
    EXPECT_LT(events.progress.back().first, events.progress.back().second);
    EXPECT_TRUE(scanner.waitForExit(5s));
}

// Free space with a PDF header in every sector kept the scanner busy for
// half an hour after a stop; it must let go at once and leave.
TEST(ScannerProtocol, StopEndsAScanOfRepeatedHeadersAndTheScannerLeaves) {
    TempDir dir;
    const std::string device = dir.path() + "/hostile.img";
    // 64 << 20 bytes of hostile content take the place of the shared image. No I/O pause is set,
    // so only the stop can end the scan early.
    writeFile(device, hostileArea("pdf", 64u << 20));
    ScannerProcess scanner(0, device);
    ASSERT_TRUE(scanner.connect());
    Events events;
    std::thread stopper;
    std::atomic<uint32_t> stopResult{99};
    events.onFirstProgress = [&] { stopper = std::thread([&] { stopResult = NDDStopScan(scanner.control); }); };
    EXPECT_EQ(startScan(scanner, events), 0u);
    stopper.join();
    EXPECT_EQ(stopResult.load(), 0u);
    // The limit is 60 s rather than the 5 s of the other tests.
    EXPECT_TRUE(scanner.waitForExit(60s));
}

}  // namespace
