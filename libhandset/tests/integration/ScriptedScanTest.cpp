// The device-side scan against a scripted scanner on the simulated phone
// (this program's Resources/TestDisk): names decide what is reported and
// erased, a pause during a burst ends the transfer thread until the next
// file after resume, and a stop ends StartScan.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>

#include "ScanTestSupport.h"

using namespace handset_test;

namespace {

void WriteScript(PreparedScan &scan, const std::string &script)
{
    WritePhoneFile(*scan.phone, "/data/local/tmp/scan-script.txt", script, 0644);
}

std::string ScanLog(PreparedScan &scan)
{
    return ReadFile(scan.phone->hostPath("/data/local/tmp/scan-log.txt"));
}

TEST(ScriptedScanTest, NamesDecideKindReportingAndErasure)
{
    PreparedScan scan;
    WriteScript(scan, "file IMG_0001.JPG 3000\n"
                      "file song.flac 2000\n"
                      "file clip.3gp 2500\n"
                      "file photo.jpg 1500\n"
                      "file README 100\n"
                      "path /data/local/tmp/sv_recover.1/..\n"
                      "progress 50 100\n"
                      "progress 100 100\n");
    scan.Prepare();
    ASSERT_EQ(scan.deviceInit, 0);
    ASSERT_EQ(scan.recoverInit, 0);

    EXPECT_EQ(scan.recover->StartScan(), 0);

    const std::string &d = scan.destination;
    EXPECT_EQ(scan.delegate.Finds(), (std::vector<std::pair<std::string, int>>{
                                         {d + "IMG_0001.JPG", 8},
                                         {d + "song.flac", 2},
                                         {d + "clip.3gp", 4},
                                         {d + "photo.jpg", 1},
                                     }));
    EXPECT_EQ(ReadFile(d + "IMG_0001.JPG").size(), 3000u);
    EXPECT_EQ(ReadFile(d + "README").size(), 100u) << "a name without '.' is still pulled";
    for (const char *erased : {"IMG_0001.JPG", "song.flac", "clip.3gp", "photo.jpg"})
        EXPECT_FALSE(Exists(scan.RestoredOnPhone(erased))) << erased << " not erased";
    EXPECT_TRUE(Exists(scan.RestoredOnPhone("README"))) << "a name without '.' is not erased";
    EXPECT_EQ(ScanLog(scan).find("erase README"), std::string::npos);
    EXPECT_EQ(ScanLog(scan).find("erase .."), std::string::npos);
    EXPECT_EQ(scan.progress.done, 100);
    EXPECT_EQ(scan.progress.total, 100);
    EXPECT_TRUE(scan.delegate.Errors().empty());
}

TEST(ScriptedScanTest, PauseDuringBurstThenResumeDrainsQueueInOrder)
{
    PreparedScan scan;
    WriteScript(scan, "file a.jpg\nfile b.jpg\nfile c.jpg\nwaitresume\nfile d.jpg\nprogress 100 100\n");
    scan.Prepare();
    ASSERT_EQ(scan.recoverInit, 0);
    std::atomic<bool> paused{false};
    scan.delegate.onFindHook = [&](const std::string &path) {
        if (path.find("a.jpg") != std::string::npos) {
            scan.recover->PauseScan();
            paused = true;
        }
    };
    size_t findsWhilePaused = 0;
    bool bPulledWhilePaused = true;
    std::thread resumer([&] {
        WaitFor([&] { return paused.load(); });
        /* Give the paused thread time to (wrongly) carry on. */
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        findsWhilePaused = scan.delegate.Finds().size();
        bPulledWhilePaused = Exists(scan.destination + "b.jpg");
        scan.recover->ResumeScan();
    });
    EXPECT_EQ(scan.recover->StartScan(), 0);
    resumer.join();

    EXPECT_EQ(findsWhilePaused, 1u);
    EXPECT_FALSE(bPulledWhilePaused);
    std::vector<std::string> order;
    for (const auto &find : scan.delegate.Finds())
        order.push_back(find.first.substr(scan.destination.size()));
    EXPECT_EQ(order, (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
    std::string log = ScanLog(scan);
    EXPECT_LT(log.find("pause"), log.find("resume"));
}

TEST(ScriptedScanTest, StopEndsStartScanAndReportsTheUnfinishedStream)
{
    PreparedScan scan;
    WriteScript(scan, "progress 10 100\nwaitstop\n");
    scan.Prepare();
    ASSERT_EQ(scan.recoverInit, 0);
    std::thread stopper([&] {
        WaitFor([&] { return __atomic_load_n(&scan.progress.done, __ATOMIC_RELAXED) == 10; });
        EXPECT_EQ(scan.recover->StopScan(), 0);
    });
    EXPECT_EQ(scan.recover->StartScan(), 0);
    stopper.join();
    EXPECT_EQ(scan.delegate.Errors(), std::vector<int>{22});
    EXPECT_NE(ScanLog(scan).find("stop"), std::string::npos);
}

} // namespace
