// The device-side scan against a scripted scanner on the simulated phone
// (this program's Resources/TestDisk): names decide what is reported and
// erased, a pause during a burst ends the transfer thread until the next
// file after resume, and a stop ends StartScan. Files that cannot be pulled
// (link broken midway, destination missing) are reported and stay on the
// phone; files of the same name keep their own local copies; nothing outside
// the scanner's folder is ever erased.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ScanTestSupport.h"

using namespace handset_test;

namespace {

void WriteScript(PreparedScan &scan, const std::string &script)
{
    // The scripted scanner takes its actions from this file, which must be in place before Prepare
    // starts the scan.
    WritePhoneFile(*scan.phone, "/data/local/tmp/scan-script.txt", script, 0644);
}

std::string ScanLog(PreparedScan &scan)
{
    // The scripted scanner writes the requests it got from the host (erase, pause, resume, stop)
    // to this log.
    return ReadFile(scan.phone->hostPath("/data/local/tmp/scan-log.txt"));
}

/* The phone paths the host asked the scanner to erase, in order. */
std::vector<std::string> ErasedPaths(PreparedScan &scan)
{
    std::vector<std::string> paths;
    std::istringstream log(ScanLog(scan));
    std::string line;
    // rfind at 0 keeps only lines that begin with "erase ", and substr(6) drops that word and its
    // space.
    while (std::getline(log, line))
        if (line.rfind("erase ", 0) == 0)
            paths.push_back(line.substr(6));
    return paths;
}

/* What the scripted scanner writes for "file NAME SIZE". */
std::string RestoredContent(const std::string &name, size_t size)
{
    // Byte i is 'a' + (i*7 + name length) % 26; for "f0001.jpg" (9 characters), byte 0 is 'j' and
    // byte 1 is 'q'.
    std::string content(size, '\0');
    for (size_t i = 0; i < size; i++)
        content[i] = char('a' + (i * 7 + name.size()) % 26);
    return content;
}

std::string NumberedJpg(int i)
{
    char name[32];
    // Zero-padded, e.g. 7 gives "f0007.jpg", so the names sort in numeric order, as FolderNames
    // needs.
    snprintf(name, sizeof name, "f%04d.jpg", i);
    return name;
}

const std::string kRestore = "/data/local/tmp/sv_recover.1/";

TEST(ScriptedScanTest, NamesDecideKindReportingAndErasure)
{
    PreparedScan scan;
    // Names decide the outcome: the upper-case .JPG is expected with kind 8 where lower-case
    // photo.jpg gets 1, README has no extension, and the ".." path names no file.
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
    // README is pulled and kept in the destination but never reported through OnFind.
    EXPECT_EQ(ReadFile(d + "README").size(), 100u) << "a name without '.' is still pulled";
    for (const char *erased : {"IMG_0001.JPG", "song.flac", "clip.3gp", "photo.jpg"})
        EXPECT_FALSE(Exists(scan.RestoredOnPhone(erased))) << erased << " not erased";
    EXPECT_TRUE(Exists(scan.RestoredOnPhone("README"))) << "a name without '.' is not erased";
    // Erase requests follow the order of the script, and README is never among them.
    EXPECT_EQ(ErasedPaths(scan), (std::vector<std::string>{kRestore + "IMG_0001.JPG", kRestore + "song.flac",
                                                           kRestore + "clip.3gp", kRestore + "photo.jpg"}));
    EXPECT_EQ(scan.progress.done, 100);
    EXPECT_EQ(scan.progress.total, 100);
    /* ".." names no file that could be saved: told, not silently dropped. */
    EXPECT_EQ(scan.delegate.Errors(), std::vector<int>{AN_RECOVER_FILE_NOT_PULLED});
    // The single unpulled entry is the ".." path, counted once.
    EXPECT_EQ(scan.recover->FilesNotPulled(), 1);
}

class InterruptedScanTest : public ::testing::TestWithParam<Interruption> {};

/* The link breaks while the 100th of 300 announced files is reported: the
 * first 100 have arrived whole, the other 200 are reported one by one and
 * stay on the phone, and the count says so. */
TEST_P(InterruptedScanTest, FilesNotPulledAreReportedAndStayOnThePhone)
{
    constexpr int kFiles = 300, kBreakAt = 100;
    constexpr size_t kSize = 4096;
    PreparedScan scan;
    std::string script;
    for (int i = 1; i <= kFiles; i++)
        script += "file " + NumberedJpg(i) + " " + std::to_string(kSize) + "\n";
    WriteScript(scan, script + "progress 100 100\n");
    scan.Prepare();
    ASSERT_EQ(scan.recoverInit, 0);
    bool interrupted = false;
    // The break happens inside OnFind for f0100, so exactly 100 files have been reported when the
    // link goes.
    scan.delegate.onFindHook = [&](const std::string &path) {
        if (path != scan.destination + NumberedJpg(kBreakAt))
            return;
        /* The progress after the last file has arrived: every file is
         * announced and queued before the link breaks. */
        ASSERT_TRUE(WaitFor([&] { return __atomic_load_n(&scan.progress.done, __ATOMIC_RELAXED) == 100; }));
        Interrupt(scan.sim, *scan.phone, GetParam());
        interrupted = true;
    };

    EXPECT_EQ(scan.recover->StartScan(), 0);
    ASSERT_TRUE(interrupted);

    std::vector<std::string> arrived;
    for (int i = 1; i <= kBreakAt; i++)
        arrived.push_back(NumberedJpg(i));
    // Only f0001 to f0100 may exist: no partial copy of a later file and no temporary.
    EXPECT_EQ(FolderNames(scan.destination), arrived) << "only whole files, no partial or temporary one";
    std::vector<std::pair<std::string, int>> finds;
    for (const std::string &name : arrived) {
        finds.emplace_back(scan.destination + name, FIND_TYPE_IMAGE);
        EXPECT_TRUE(ReadFile(scan.destination + name) == RestoredContent(name, kSize)) << name;
    }
    EXPECT_EQ(scan.delegate.Finds(), finds);
    // Each of the 200 later files gets its own AN_RECOVER_FILE_NOT_PULLED error, in addition to
    // the count.
    EXPECT_EQ(scan.delegate.Errors(), std::vector<int>(kFiles - kBreakAt, AN_RECOVER_FILE_NOT_PULLED));
    EXPECT_EQ(scan.recover->FilesNotPulled(), kFiles - kBreakAt);
    // Files 1 to 99 were pulled and reported before the break, so each must be erased on the
    // phone.
    for (int i = 1; i < kBreakAt; i++)
        EXPECT_FALSE(Exists(scan.RestoredOnPhone(NumberedJpg(i)))) << NumberedJpg(i) << " pulled, not erased";
    // Files 101 to 300 must still be on the phone with the exact bytes the scanner wrote.
    for (int i = kBreakAt + 1; i <= kFiles; i++)
        EXPECT_TRUE(ReadFile(scan.RestoredOnPhone(NumberedJpg(i))) == RestoredContent(NumberedJpg(i), kSize))
            << NumberedJpg(i) << " not pulled, yet gone from the phone";
}

INSTANTIATE_TEST_SUITE_P(Interruptions, InterruptedScanTest,
                         ::testing::Values(Interruption::Unplug, Interruption::AdbServerKilled),
                         [](const auto &info) {
                             // Gives readable test names, "Unplug" and "AdbServerKilled", in place
                             // of index numbers.
                             return info.param == Interruption::Unplug ? std::string("Unplug")
                                                                       : std::string("AdbServerKilled");
                         });

TEST(ScriptedScanTest, MissingDestinationReportsEveryFileAndErasesNone)
{
    PreparedScan scan;
    WriteScript(scan, "file a.jpg\nfile b.mp4\nfile c.pdf\nprogress 100 100\n");
    scan.Prepare();
    ASSERT_EQ(scan.recoverInit, 0);
    // Removed after SetInfo, so the scan holds a destination path that no longer exists.
    phonesim::removeTree(scan.destination);

    EXPECT_EQ(scan.recover->StartScan(), 0);

    EXPECT_TRUE(scan.delegate.Finds().empty());
    // Every pull fails, so each of the three files gets an error and no OnFind.
    EXPECT_EQ(scan.delegate.Errors(), std::vector<int>(3, AN_RECOVER_FILE_NOT_PULLED));
    EXPECT_EQ(scan.recover->FilesNotPulled(), 3);
    // A file that could not be pulled is never asked to be erased.
    EXPECT_TRUE(ErasedPaths(scan).empty());
    for (const char *name : {"a.jpg", "b.mp4", "c.pdf"})
        EXPECT_TRUE(Exists(scan.RestoredOnPhone(name))) << name;
    // The scan must not create the missing destination itself.
    EXPECT_FALSE(Exists(scan.destination)) << "the scan made a folder it was not given";
}

TEST(ScriptedScanTest, FilesOfTheSameNameKeepTheirOwnLocalCopies)
{
    PreparedScan scan;
    // Two phone files in different subfolders both have the name photo.jpg.
    WriteScript(scan, "path " + kRestore + "a/photo.jpg\npath " + kRestore + "b/photo.jpg\nprogress 100 100\n");
    scan.Prepare();
    ASSERT_EQ(scan.recoverInit, 0);
    WritePhoneFile(*scan.phone, kRestore + "a/photo.jpg", "first");
    WritePhoneFile(*scan.phone, kRestore + "b/photo.jpg", "second");
    // A local photo.jpg already exists, so the first pulled copy becomes "photo (2).jpg" and the
    // second "photo (3).jpg"; none overwrites another.
    std::ofstream(scan.destination + "photo.jpg") << "from an earlier scan";

    EXPECT_EQ(scan.recover->StartScan(), 0);

    const std::string &d = scan.destination;
    EXPECT_EQ(scan.delegate.Finds(), (std::vector<std::pair<std::string, int>>{
                                         {d + "photo (2).jpg", FIND_TYPE_IMAGE},
                                         {d + "photo (3).jpg", FIND_TYPE_IMAGE},
                                     }));
    EXPECT_EQ(ReadFile(d + "photo.jpg"), "from an earlier scan");
    EXPECT_EQ(ReadFile(d + "photo (2).jpg"), "first");
    EXPECT_EQ(ReadFile(d + "photo (3).jpg"), "second");
    EXPECT_FALSE(Exists(scan.RestoredOnPhone("a/photo.jpg")));
    EXPECT_FALSE(Exists(scan.RestoredOnPhone("b/photo.jpg")));
    EXPECT_TRUE(scan.delegate.Errors().empty());
}

/* The scanner deletes what it is asked to; the host only ever names files
 * inside the scanner's restore folder. */
TEST(ScriptedScanTest, PathsOutsideTheRestoreFolderAreNeverErased)
{
    // The second entry shares the text "sv_recover.1" but is a different folder, so matching must
    // include the '/'; "./dot.jpg" points inside the folder but through a path that is not plain.
    const std::string outside[] = {
        kRestore + "../keep.jpg",
        "/data/local/tmp/sv_recover.10/other.jpg",
        "/sdcard/DCIM/Camera/IMG_20240101_120000.jpg",
        kRestore + "./dot.jpg",
    };
    PreparedScan scan;
    std::string script = "file inside.jpg\n";
    for (const std::string &path : outside)
        script += "path " + path + "\n";
    WriteScript(scan, script + "progress 100 100\n");
    scan.Prepare();
    ASSERT_EQ(scan.recoverInit, 0);
    // These files are created so that Exists below shows they survive; without them a missing file
    // would prove nothing.
    WritePhoneFile(*scan.phone, "/data/local/tmp/keep.jpg", "keep");
    WritePhoneFile(*scan.phone, "/data/local/tmp/sv_recover.10/other.jpg", "other");
    WritePhoneFile(*scan.phone, kRestore + "dot.jpg", "dot");

    EXPECT_EQ(scan.recover->StartScan(), 0);

    // Only the plain file inside the restore folder is asked to be erased.
    EXPECT_EQ(ErasedPaths(scan), std::vector<std::string>{kRestore + "inside.jpg"});
    for (const std::string &path : outside)
        EXPECT_TRUE(Exists(scan.phone->hostPath(path))) << path;
    // An outside path is still pulled, under its last name; only erasure is held back.
    EXPECT_EQ(ReadFile(scan.destination + "keep.jpg"), "keep") << "still pulled";
    // Five finds: inside.jpg plus the four outside paths.
    EXPECT_EQ(scan.delegate.Finds().size(), 5u);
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
            // PauseScan is called from within OnFind for a.jpg, on the scan's reporting thread;
            // the hook runs outside the delegate's lock.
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

    // Only a.jpg may be reported, and b.jpg not yet pulled, while the scan is paused.
    EXPECT_EQ(findsWhilePaused, 1u);
    EXPECT_FALSE(bPulledWhilePaused);
    std::vector<std::string> order;
    for (const auto &find : scan.delegate.Finds())
        order.push_back(find.first.substr(scan.destination.size()));
    // After ResumeScan the queued files, and the one announced after resume, arrive in script
    // order.
    EXPECT_EQ(order, (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
    std::string log = ScanLog(scan);
    // The scanner log must show the pause request before the resume request.
    EXPECT_LT(log.find("pause"), log.find("resume"));
}

TEST(ScriptedScanTest, StopEndsStartScanAndReportsTheUnfinishedStream)
{
    PreparedScan scan;
    WriteScript(scan, "progress 10 100\nwaitstop\n");
    scan.Prepare();
    ASSERT_EQ(scan.recoverInit, 0);
    std::thread stopper([&] {
        // Stops only after the scan has reported progress 10, so the scanner is inside its
        // waitstop step.
        WaitFor([&] { return __atomic_load_n(&scan.progress.done, __ATOMIC_RELAXED) == 10; });
        EXPECT_EQ(scan.recover->StopScan(), 0);
    });
    // StartScan returns once the stop ends the scan, which is why it can be joined after.
    EXPECT_EQ(scan.recover->StartScan(), 0);
    stopper.join();
    // The unfinished stream is reported as exactly one error, with code 22.
    EXPECT_EQ(scan.delegate.Errors(), std::vector<int>{22});
    EXPECT_NE(ScanLog(scan).find("stop"), std::string::npos);
}

} // namespace
