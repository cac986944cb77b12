// Confinement under attack: while a folder of the phone root keeps trading
// places with a symlink that points outside the root, the agent's reads,
// writes and media listings must never reach a file outside it. Runs the
// swap for ten seconds.

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "FileService.h"
#include "MediaCatalogue.h"
#include "PhonePath.h"

namespace fs = std::filesystem;
using namespace agent;

namespace {

// Checks that the agent never reaches a file outside its root while two Swapper threads keep
// exchanging a real folder with a symlink to a separate temp folder, one pair under sdcard and one
// under DCIM. Three worker threads share one PhoneRoot: one reads, one writes, one lists media.
// Each worker sorts every attempt in its own Tally as inside, refused or outside. It judges this
// by the bytes read, by whether the written file shows up in the outside folder, or by which file
// name the listing holds. Workers are joined before the swappers stop. The test then expects no
// outside result, and at least one swap and one inside result of each kind.
constexpr auto kSwapTime = std::chrono::seconds(10);

// mkdtemp replaces the six X's in the pattern's own buffer and returns that buffer, which is
// copied into the result.
std::string makeTempDir(const char *prefix) {
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    return mkdtemp(pattern.data());
}

// Missing parent folders are created first; the stream is a temporary, so it is flushed and closed
// at the end of the statement.
void writeFile(const std::string &path, const std::string &bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Exchanges `folder` and `link` (a symlink to outside the root) until told to stop.
class Swapper {
public:
    Swapper(std::string folder, std::string link) : folder_(std::move(folder)), link_(std::move(link)) {}
    void start() {
        // Runs until stop(); a failed exchange keeps only the latest errno in failure, and the
        // loop goes on.
        thread_ = std::thread([this] {
            while (!stop_.load(std::memory_order_relaxed)) {
                // RENAME_EXCHANGE swaps both names in one step, so at any moment one name is the
                // real folder and the other is the symlink.
                if (renameat2(AT_FDCWD, folder_.c_str(), AT_FDCWD, link_.c_str(), RENAME_EXCHANGE) == 0)
                    ++swaps;
                else
                    failure = errno;
            }
        });
    }
    // Must follow start(); join waits for the exchange in progress to end.
    void stop() {
        stop_ = true;
        thread_.join();
    }
    std::atomic<long> swaps{0};
    std::atomic<int> failure{0};

private:
    std::string folder_, link_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Each worker thread counts into its own Tally, and the main thread reads it only after joining.
struct Tally {
    std::atomic<long> inside{0};  // the file under the root was served
    std::atomic<long> refused{0}; // the request failed (the folder was a symlink at the time)
    std::atomic<long> outside{0}; // a file outside the root was served: the fault
};

} // namespace

TEST(ConfinementRaceTest, AFolderSwappedForAnOutsideSymlinkIsNeverFollowed) {
    const std::string root = makeTempDir("agent-race-root");
    const std::string outside = makeTempDir("agent-race-outside");
    writeFile(root + "/sdcard/box/secret.db", "inside");
    writeFile(root + "/sdcard/DCIM/box/inside.jpg", "jpeg");
    writeFile(outside + "/secret.db", "OUTSIDE");
    writeFile(outside + "/outside.jpg", "jpeg");
    fs::create_symlink(outside, root + "/sdcard/box-link");
    fs::create_symlink(outside, root + "/sdcard/DCIM/box-link");

    Swapper files(root + "/sdcard/box", root + "/sdcard/box-link");
    Swapper media(root + "/sdcard/DCIM/box", root + "/sdcard/DCIM/box-link");
    // Probes for exchange support with one real swap before any thread starts. On success the
    // folder sits under box-link and the symlink under box, and the swapper keeps flipping them
    // from there.
    if (renameat2(AT_FDCWD, (root + "/sdcard/box").c_str(), AT_FDCWD, (root + "/sdcard/box-link").c_str(),
                  RENAME_EXCHANGE) != 0) {
        fs::remove_all(root);
        fs::remove_all(outside);
        // GTEST_SKIP returns from the test, so both temp folders are removed just above.
        GTEST_SKIP() << "this file system cannot exchange names: " << std::strerror(errno);
    }

    PhoneRoot phone(root);
    MediaCatalogue catalogue(phone);
    Tally reads, writes, listings;
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    // "OUTSIDE" exists only in the outside copy of secret.db, so those bytes mean the open went
    // through the symlink. The read's result is not checked: any other bytes, even none, count as
    // inside.
    workers.emplace_back([&] {
        FileService service(phone);
        while (!stop) {
            uint32_t handle = 0;
            if (service.open("/sdcard/box/secret.db", "rb", &handle) != 0) {
                ++reads.refused;
                continue;
            }
            std::string bytes;
            service.read(handle, 0, 64, bytes);
            service.close(handle);
            ++(bytes == "OUTSIDE" ? reads.outside : reads.inside);
        }
    });
    workers.emplace_back([&] {
        FileService service(phone);
        while (!stop) {
            uint32_t handle = 0;
            // Mode "w" creates written.db in whichever folder the path led to at that moment.
            if (service.open("/sdcard/box/written.db", "w", &handle) != 0) {
                ++writes.refused;
                continue;
            }
            service.close(handle);
            // A written.db can appear in the outside folder only by being created through the
            // symlink, so a successful unlink there marks an escaped write.
            if (unlink((outside + "/written.db").c_str()) == 0)
                ++writes.outside;
            else
                ++writes.inside;
            unlink((root + "/sdcard/box/written.db").c_str());
            unlink((root + "/sdcard/box-link/written.db").c_str()); // wherever the folder is now
        }
    });
    workers.emplace_back([&] {
        while (!stop) {
            // outside.jpg exists only in the outside folder, so it can be listed only by following
            // the DCIM symlink. A listing with neither name counts as refused.
            const std::string listing = catalogue.listing(kMediaImage);
            if (listing.find("outside.jpg") != std::string::npos)
                ++listings.outside;
            else if (listing.find("inside.jpg") != std::string::npos)
                ++listings.inside;
            else
                ++listings.refused;
        }
    });
    files.start();
    media.start();
    std::this_thread::sleep_for(kSwapTime);
    // The workers stop first, so each of their requests runs while both swappers are still
    // exchanging.
    stop = true;
    for (auto &worker : workers)
        worker.join();
    files.stop();
    media.stop();
    // Checked after every thread has ended, so a written.db left outside by the last write is
    // still caught.
    const bool leftOutside = fs::exists(outside + "/written.db");
    fs::remove_all(root);
    fs::remove_all(outside);

    std::printf("swaps %ld + %ld; reads inside %ld refused %ld outside %ld; writes inside %ld refused %ld "
                "outside %ld; listings inside %ld without it %ld outside %ld\n",
                files.swaps.load(), media.swaps.load(), reads.inside.load(), reads.refused.load(),
                reads.outside.load(), writes.inside.load(), writes.refused.load(), writes.outside.load(),
                listings.inside.load(), listings.refused.load(), listings.outside.load());
    EXPECT_EQ(reads.outside, 0);
    EXPECT_EQ(writes.outside, 0);
    EXPECT_FALSE(leftOutside);
    EXPECT_EQ(listings.outside, 0);
    // The race was really run: the swaps happened and requests got through.
    EXPECT_GT(files.swaps, 0);
    EXPECT_GT(media.swaps, 0);
    EXPECT_GT(reads.inside, 0);
    EXPECT_GT(writes.inside, 0);
    EXPECT_GT(listings.inside, 0);
}
