/*
 * Table-driven tests for the SvCommon text helpers: version comparison, byte sizes, durations and
 * the cycling dots. Other tests map SvCommon::location codes to folders, check that the returned
 * folders exist where creation is expected, and check that the test program's root is the stage
 * folder taken from the environment.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "platform/SvAppFolders.h"
#include "platform/SvCommon.h"

namespace {

struct VersionCase {
    const char *a, *b;
    int expected;
};

TEST(Texts, CompareVersion)
{
    const VersionCase cases[] = {
        {"1.2", "1.2.0.0", 0},        /* padding */
        {"1.10", "1.9", 1},           /* numbers, not text */
        {"1.9", "1.10", -1},
        {"1.2.3.4.5", "1.2.3.4.9", 0}, /* a fifth part is ignored */
        {"2", "1.9.9.9", 1},
        {"1.2a", "1.2", 0},           /* a part is read by its leading digits */
        {"1.x", "1.0", 0},            /* no digits count as 0 */
        {"", "0.0.0.0", 0},
        {"0.1.0", "0.1.1", -1},
    };
    // Each pair is also run through versionSort, which must give the opposite sign. For example,
    // "1.10" vs "1.9" gives 1 from compareVersion and -1 from versionSort.
    for (const VersionCase &c : cases) {
        EXPECT_EQ(SvCommon::compareVersion(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(SvCommon::versionSort(c.a, c.b), -c.expected) << c.a << " vs " << c.b;
    }
}

TEST(Texts, SizeToString)
{
    // Units step by 1024 and stop at GB, with two decimals from KB up. 1048575 bytes is 1023.999
    // KB, which rounds to "1024.00 KB" without moving to MB, and 5 << 40 bytes stays "5120.00 GB".
    const std::pair<uint64_t, const char *> cases[] = {
        {0, "0 B"},          {1023, "1023 B"},       {1024, "1.00 KB"},
        {1536, "1.50 KB"},   {1048575, "1024.00 KB"}, {1048576, "1.00 MB"},
        {1073741823, "1024.00 MB"}, {1073741824, "1.00 GB"}, {5ull << 40, "5120.00 GB"},
    };
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(SvCommon::sizeToString(bytes), text) << bytes;
}

TEST(Texts, SecondsToString)
{
    struct Case {
        uint64_t seconds;
        bool withHour;
        const char *text;
    };
    // Without hours, the minutes run past 59, so 3600 s is "60:00". With hours, 360000 s is 100
    // hours and the hour field takes three digits.
    const Case cases[] = {
        {59, false, "00:59"},     {60, false, "01:00"},   {3600, false, "60:00"},
        {3600, true, "01:00:00"}, {3661, true, "01:01:01"}, {0, true, "00:00:00"},
        {360000, true, "100:00:00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SvCommon::secondsToString(c.seconds, c.withHour), c.text) << c.seconds;
}

TEST(Texts, DotsCycleFromOne)
{
    // The count is kept between calls, so these results hold only if nothing earlier in this test
    // program called dotsString. The fourth call wraps back to one dot.
    QString first = SvCommon::dotsString();
    QString second = SvCommon::dotsString();
    QString third = SvCommon::dotsString();
    EXPECT_EQ(first, ".");
    EXPECT_EQ(second, "..");
    EXPECT_EQ(third, "...");
    EXPECT_EQ(SvCommon::dotsString(), ".");
}

TEST(Folders, CodesMapToTheirFolders)
{
    // Code 11 must also exist on disk, because uniqueTempLocation builds its folders inside it
    // below.
    EXPECT_EQ(SvCommon::location(11), QDir::tempPath() + "/phone-salvage");
    EXPECT_TRUE(QDir(SvCommon::location(11)).exists());
    EXPECT_EQ(SvCommon::location(12), SvAppFolders::root());
    EXPECT_EQ(SvCommon::location(13), SvAppFolders::root() + "/bin");
    EXPECT_EQ(SvCommon::location(14), SvAppFolders::root() + "/Resources");
    EXPECT_EQ(SvCommon::location(15), SvAppFolders::root() + "/lib");
    EXPECT_EQ(SvCommon::location(6), QDir::homePath());
    EXPECT_EQ(SvCommon::location(10), qEnvironmentVariable("XDG_CONFIG_HOME"));
    EXPECT_TRUE(QDir(SvCommon::location(2)).exists()) << "user folders are created";
    // Codes outside the mapped ones, here 16 and -1, give an empty path.
    EXPECT_TRUE(SvCommon::location(16).isEmpty());
    EXPECT_TRUE(SvCommon::location(-1).isEmpty());

    QString unique = SvCommon::uniqueTempLocation();
    EXPECT_TRUE(unique.startsWith(SvCommon::location(11) + "/"));
    EXPECT_TRUE(QDir(unique).exists());
    // Every call makes a new folder, so two calls differ. The folder kept is removed so the run
    // leaves nothing behind.
    EXPECT_NE(unique, SvCommon::uniqueTempLocation());
    QDir(unique).removeRecursively();
}

// Both sides go through canonicalPath, so links and redundant separators do not make equal folders
// compare unequal.
TEST(Folders, ProgramFolderIsTheStage)
{
    /* Test programs live in <stage>/tests, like programs in <root>/bin. */
    EXPECT_EQ(QDir(SvAppFolders::root()).canonicalPath(),
              QDir(qEnvironmentVariable("PS_STAGE_DIR")).canonicalPath());
}

} // namespace
