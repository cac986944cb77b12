// The device-side scan end to end with the real TestDisk on a simulated
// phone whose storage image holds deleted files: pushed, started, files
// found, pulled into the destination, reported with their kind and erased
// on the phone. Also: a failed initialisation leaves StartScan at -1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "ScanTestSupport.h"

using namespace handset_test;

namespace {

// Returns true only when std::system reports a zero status, so a failing command and a shell that
// cannot run both count as failure.
bool Run(const std::string &command)
{
    return std::system(command.c_str()) == 0;
}

// Written verbatim as doc.pdf, so the image holds a document for the scanner to find and report
// with the kind the test expects for ".pdf".
const char kPdf[] =
    "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
    "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
    "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >> endobj\n"
    "xref\n0 4\n0000000000 65535 f \n0000000009 00000 n \n0000000058 00000 n \n"
    "0000000115 00000 n \ntrailer << /Size 4 /Root 1 0 R >>\nstartxref\n186\n%%EOF\n";

/* A small phone whose userdata image holds a deleted photo, video and
 * document. */
std::string MakePhoneWithDeletedFiles(const std::string &work)
{
    std::string phoneDir = work + "/phone";
    std::string error;
    // The error text filled in by writeSmallPhone becomes the exception message, so a failed setup
    // says why.
    if (!phonesim::writeSmallPhone(phoneDir, phonesim::PhoneOptions{}, &error))
        throw std::runtime_error(error);
    // mke2fs copies the contents of this folder into the image root, so "media/0/DCIM/Camera" here
    // is "/media/0/DCIM/Camera" inside the image, the path the debugfs commands below use.
    std::string tree = work + "/userdata";
    std::string camera = tree + "/media/0/DCIM/Camera";
    // Paths go through the shell and are wrapped in single quotes; data/local/tmp is made inside
    // the image as well.
    if (!Run("mkdir -p '" + camera + "' '" + tree + "/data/local/tmp'"))
        throw std::runtime_error("mkdir failed");
    std::ofstream(camera + "/doc.pdf") << kPdf;
    // -nostdin keeps ffmpeg off the test's standard input and -y lets it overwrite, so a rerun in
    // the same folder does not stop at a prompt.
    std::string ff = "ffmpeg -nostdin -v error -y ";
    // One 160x120 frame becomes a.jpg, and one second of h263 video with aac sound becomes c.3gp:
    // a photo and a video beside the PDF.
    if (!Run(ff + "-f lavfi -i testsrc=size=160x120 -frames:v 1 '" + camera + "/a.jpg'") ||
        !Run(ff + "-f lavfi -i testsrc=size=176x144:duration=1:rate=10 -f lavfi -i sine=duration=1 "
                  "-c:v h263 -c:a aac -ar 8000 -ac 1 -b:a 12k -shortest '" + camera + "/c.3gp'"))
        throw std::runtime_error("ffmpeg failed");
    std::string image = phoneDir + "/storage.img";
    // Builds an 8M ext4 image with 4096-byte blocks from the tree; mke2fs output is discarded, and
    // only its exit status counts.
    if (!Run("mke2fs -q -F -t ext4 -b 4096 -d '" + tree + "' '" + image + "' 8M >/dev/null 2>&1"))
        throw std::runtime_error("mke2fs failed");
    // debugfs removes all three entries from the image, so the files exist only as deleted data
    // for the scanner.
    std::ofstream(work + "/delete.txt") << "rm /media/0/DCIM/Camera/a.jpg\n"
                                           "rm /media/0/DCIM/Camera/c.3gp\n"
                                           "rm /media/0/DCIM/Camera/doc.pdf\n";
    if (!Run("debugfs -w -f '" + work + "/delete.txt' '" + image + "' >/dev/null 2>&1"))
        throw std::runtime_error("debugfs failed");
    // Appended, not overwritten, so the settings writeSmallPhone wrote stay and the phone also
    // gets this image as storage.
    std::ofstream(phoneDir + "/phone.conf", std::ios::app) << "storage=storage.img\n";
    return phoneDir;
}

TEST(ScanTest, RealScannerFindsPullsReportsAndErases)
{
    std::string work = phonesim::makeTempDir("handset-scan-phone");
    phonesim::PhoneOptions options;
    options.directory = MakePhoneWithDeletedFiles(work);
    {
        // The inner scope destroys the PreparedScan, and with it the simulated phone, before
        // removeTree deletes the work folder that holds the phone's directory.
        PreparedScan scan(options);
        scan.Prepare();
        ASSERT_EQ(scan.deviceInit, 0);
        ASSERT_EQ(scan.recoverInit, 0);
        EXPECT_EQ(scan.recover->StartScan(), 0);

        std::map<std::string, int> kinds; /* extension -> kind */
        for (const auto &[path, type] : scan.delegate.Finds()) {
            // rfind at position 0 is a prefix test: every reported path must lie in the
            // destination.
            ASSERT_EQ(path.rfind(scan.destination, 0), 0u) << path;
            std::string name = path.substr(scan.destination.size());
            // The key is the text from the last '.', e.g. "a.jpg" gives ".jpg"; a second find with
            // the same extension would overwrite the first entry.
            kinds[name.substr(name.rfind('.'))] = type;
            EXPECT_GT(ReadFile(path).size(), 0u) << path;
            // A file that was pulled must also be gone from the scanner's restore folder on the
            // phone.
            EXPECT_FALSE(Exists(scan.RestoredOnPhone(name))) << name << " left on the phone";
        }
        // Whole-map equality also requires exactly these three extensions, each with its kind: 1,
        // 4 and 8.
        EXPECT_EQ(kinds, (std::map<std::string, int>{{".jpg", 1}, {".3gp", 4}, {".pdf", 8}}));
        EXPECT_TRUE(scan.delegate.Errors().empty());
        // Both progress values start at -1 in PreparedScan, so they are equal here only if the
        // scan wrote its final progress.
        EXPECT_EQ(scan.progress.done, scan.progress.total);
    }
    phonesim::removeTree(work);
}

/* A 32-bit x86 phone: the package has no agent for it and there is no
 * scanner for it, so nothing is installed or pushed. */
TEST(ScanTest, APhoneOfAnotherProcessorGetsNeitherAgentNorScanner)
{
    phonesim::PhoneOptions options;
    options.abi = "x86";
    PreparedScan scan(options);
    scan.Prepare();
    EXPECT_EQ(scan.deviceInit, -1);
    EXPECT_EQ(scan.recoverInit, -1);
    // The scanner binary must not have been pushed to /data/local/tmp.
    EXPECT_FALSE(Exists(scan.phone->hostPath("/data/local/tmp/TestDisk")));
    EXPECT_EQ(scan.recover->StartScan(), -1);
}

TEST(ScanTest, StartScanAfterFailedInitialisationReturnsMinusOne)
{
    phonesim::PhoneOptions options;
    options.authorized = false;
    PreparedScan scan(options);
    AndBaseInfo info{};
    // Only the serial is filled in, copied and cut to the field's size by snprintf; the record is
    // built by hand here, not looked up with RecordFor.
    snprintf(info.serial, sizeof info.serial, "%s", scan.phone->serial().c_str());
    scan.device.reset(AnCreateDevice(&info));
    scan.recover.reset(AnCreateRecover(scan.device.get()));
    // Prepare is not called, so SetInfo never runs and the delegate stays empty; only the failing
    // Initialize is tested.
    EXPECT_NE(scan.recover->Initialize(nullptr, nullptr), 0);
    // After a failed Initialize, every scan control, not just StartScan, answers -1.
    EXPECT_EQ(scan.recover->StartScan(), -1);
    EXPECT_EQ(scan.recover->PauseScan(), -1);
    EXPECT_EQ(scan.recover->ResumeScan(), -1);
    EXPECT_EQ(scan.recover->StopScan(), -1);
    EXPECT_TRUE(scan.delegate.Finds().empty());
}

} // namespace
