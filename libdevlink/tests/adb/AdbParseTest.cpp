// The readers of adb's texts and the command-line splitting rule.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DevlinkInternal.h"
#include "DevlinkParse.h"

using namespace devlink;

namespace {

using Args = std::vector<std::string>;

// Each case gives a raw line and the arguments expected from it; double quotes keep spaces inside
// one argument and are dropped themselves.
TEST(SplitCommandLine, FollowsTheQuotingRule) {
    struct Case {
        const char *line;
        Args expected;
    } cases[] = {
        {" -s SER push  \"/tmp/a b.db\"  /sdcard/x", {"-s", "SER", "push", "/tmp/a b.db", "/sdcard/x"}},
        {"push \"one blank\" more", {"push", "one blank", "more"}},
        {"", {}},
        {"     ", {}},
        {"   devices   ", {"devices"}},
        {"a    b\t c", {"a", "b\t", "c"}},               // only blanks separate
        {"x\"a b\"y", {"x a b", "y"}},                    // a quote inside a word is a blank
        {"\" lead\"", {"lead"}},                          // quoted blanks before any text vanish
        {"\"trail \"", {"trail "}},                       // ... but stay once the argument began
        {"\"\"", {}},                                     // empty quotes give nothing
        {"\"open quote keeps blanks", {"open quote keeps blanks"}},
    };
    for (const Case &c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.expected) << c.line;
    // A null line gives no arguments rather than a failure.
    EXPECT_TRUE(SplitCommandLine(nullptr).empty());
}

TEST(SplitCommandLine, KeepsAtMost255Arguments) {
    std::string line;
    // Builds " a0 a1 ... a299", which is 300 words.
    for (int i = 0; i < 300; ++i) line += " a" + std::to_string(i);
    Args arguments = SplitCommandLine(line.c_str());
    ASSERT_EQ(arguments.size(), 255u);
    // Words after the 255th are dropped, so the last one kept is a254, with indices 0 to 254.
    EXPECT_EQ(arguments.back(), "a254");
}

// The result keeps the program path up to the second slash from its end and appends
// /Resources/adb: in /b/stage/tests/devlink_adb that slash is the one before tests, giving
// /b/stage/Resources/adb; in /bin/prog it is the first character, giving /Resources/adb.
TEST(AdbPathForProgram, CutsAtTheSecondSlashFromTheEnd) {
    EXPECT_EQ(AdbPathForProgram("/opt/ps/stage/bin/phone-salvage"), "/opt/ps/stage/Resources/adb");
    EXPECT_EQ(AdbPathForProgram("/b/stage/tests/devlink_adb"), "/b/stage/Resources/adb");
    EXPECT_EQ(AdbPathForProgram("/bin/prog"), "/Resources/adb");
    EXPECT_EQ(AdbPathForProgram("/prog"), "/prog/Resources/adb");  // fewer than two: whole
    EXPECT_EQ(AdbPathForProgram("prog"), "prog/Resources/adb");
}

TEST(DeviceNotFound, RecognisesBothWordings) {
    EXPECT_TRUE(IsDeviceNotFound("error: device not found\n"));
    EXPECT_TRUE(IsDeviceNotFound("error: device '127.0.0.1:7001' not found\n"));
    EXPECT_TRUE(IsDeviceNotFound("error: device 'ABC' not found"));
    EXPECT_FALSE(IsDeviceNotFound("error: device offline\n"));
    EXPECT_FALSE(IsDeviceNotFound("error: device unauthorized.\n"));
    // The not-found wording must sit on one line: a quoted serial followed by offline, with not
    // found on the next line, does not count.
    EXPECT_FALSE(IsDeviceNotFound("error: device 'ABC' offline\nnot found\n"));
    // Only output whose first line is the error counts; a daemon start message before it makes the
    // result false.
    EXPECT_FALSE(IsDeviceNotFound("* daemon started successfully\nerror: device not found\n"));
    EXPECT_FALSE(IsDeviceNotFound(""));
    EXPECT_TRUE(IsDeviceNotFound("- waiting for device -\n"));  // given up by the runner
    EXPECT_FALSE(IsDeviceNotFound("- waiting for device -\nSuccess\r\n"));  // it came back
}

TEST(Listing, Validity) {
    EXPECT_FALSE(IsValidListing("List of devices attached\n\n"));  // the 26-character empty one
    EXPECT_TRUE(IsValidListing("List of devices attached\nA\tdevice\n\n"));
    // Anything before the header, such as the daemon start lines, makes the listing invalid, even
    // when a phone is listed after it.
    EXPECT_FALSE(IsValidListing("* daemon not running; starting now at tcp:5037\n"
                                "* daemon started successfully\nList of devices attached\nA\tdevice\n\n"));
    EXPECT_FALSE(IsValidListing(""));
}

// Only phones in state device, which are authorized, or unauthorized are kept; the state is read
// from the field after the tab, so a serial or an advice text that holds the word device does not
// count.
TEST(Listing, WalkKeepsDeviceAndUnauthorizedPhones) {
    struct Case {
        const char *name;
        std::string listing;
        std::vector<std::pair<std::string, bool>> phones;
    } cases[] = {
        {"offline beside device", "List of devices attached\nOFF1\toffline\nDEV1\tdevice\n\n", {{"DEV1", true}}},
        {"unauthorized", "List of devices attached\nU1\tunauthorized\n\n", {{"U1", false}}},
        {"no permissions advice mentions device",
         "List of devices attached\n????\tno permissions (user in plugdev group; are your udev rules "
         "wrong?); see [http://developer.android.com/tools/device.html]\nD\tdevice\n\n",
         {{"D", true}}},
        {"serial holding the word device, offline", "List of devices attached\nmydevice1\toffline\n\n", {}},
        {"long serial cut to 31", "List of devices attached\n" + std::string(40, 'S') + "\tdevice\n\n",
         {{std::string(31, 'S'), true}}},
        {"line without a tab is its own serial", "List of devices attached\nlonely device\n\n",
         {{"lonely device", true}}},
        {"carriage-return line ends the walk", "List of devices attached\nA\tdevice\n\r\nB\tdevice\n\n",
         {{"A", true}}},
        {"crlf line ends", "List of devices attached\r\nA\tdevice\r\nB\tunauthorized\r\n", {{"A", true}, {"B", false}}},
        {"devices -l style", "List of devices attached\nX\tdevice product:p model:m\n", {{"X", true}}},
        {"header only without newline", "List of devices attached", {}},
    };
    for (const Case &c : cases) {
        std::vector<std::pair<std::string, bool>> got;
        // Each walked phone is reduced to its serial and authorized flag, so the whole sequence is
        // compared at once.
        for (const ListedPhone &phone : WalkListing(c.listing)) got.emplace_back(phone.serial, phone.authorized);
        EXPECT_EQ(got, c.phones) << c.name;
    }
}

TEST(Property, FirstLineCutToTheField) {
    char field[32];
    // Filling with x first shows whether the copy zeroes the bytes it does not write.
    std::memset(field, 'x', sizeof field);
    // Forty characters put into a 32-byte field leave 31 characters and the terminator.
    CopyFirstLine(std::string(40, 'M') + "\n", field, sizeof field);
    EXPECT_EQ(std::string(field), std::string(31, 'M'));
    CopyFirstLine("4.4.2\r\n", field, sizeof field);
    EXPECT_STREQ(field, "4.4.2");
    // After "4.4.2", five characters with the terminator at index 5, every remaining byte is zero
    // and none is left as x.
    for (size_t i = 6; i < sizeof field; ++i) EXPECT_EQ(field[i], 0) << i;
    CopyFirstLine("", field, sizeof field);
    EXPECT_STREQ(field, "");
}

TEST(Classification, TablesOfEdgeTexts) {
    struct Case {
        const char *output;
        // The five expected results for each text: for example, a Permission denied answer gives 2
        // from both ClassifyA readings, from ClassifyC and from InstallResult, but 1 from
        // ClassifyB; an empty answer gives 0 from the A and B readers and 1 from ClassifyC and
        // InstallResult.
        int pushA, pullA, b, c, install;
    } cases[] = {
        {"", 0, 0, 0, 1, 1},
        {"error: device not found", 0, 0, 0, 0, 0},
        {"error: device 'S' not found\n", 0, 0, 0, 0, 0},
        {"adb: error: failed to copy 'a' to 'b': remote couldn't create file: Permission denied\n", 2, 2, 1, 2, 2},
        {"adb: error: remote object '/sdcard/x' does not exist\n", 1, 1, 1, 1, 1},
        {"rm: /x: No such file or directory\n", 1, 1, 1, 1, 1},
        {"cd: /x: Not a directory\n", 1, 1, 1, 1, 1},
        {"opendir failed, Permission denied\n", 2, 2, 1, 2, 2},
        {"sh: foo: not found\n", 0, 1, 1, 1, 1},  // push leaves "not found" out
        {"/tmp/a: 1 file pushed, 0 skipped.\n", 0, 0, 0, 1, 1},
        {"Performing Push Install\nSuccess\r\n", 0, 0, 0, 1, 0},
        {"Success\n", 0, 0, 0, 1, 1},  // install wants the carriage return
        {"Failure [INSTALL_FAILED_INVALID_APK]\r\n", 0, 0, 0, 1, 1},
        {"Failure [DELETE_FAILED_INTERNAL_ERROR]\n", 0, 0, 0, 1, 1},
    };
    // Every text goes through all five readers, and each failure message names the reader.
    for (const Case &c : cases) {
        EXPECT_EQ(ClassifyA(c.output, true), c.pushA) << "push: " << c.output;
        EXPECT_EQ(ClassifyA(c.output, false), c.pullA) << "pull: " << c.output;
        EXPECT_EQ(ClassifyB(c.output), c.b) << "B: " << c.output;
        EXPECT_EQ(ClassifyC(c.output), c.c) << "C: " << c.output;
        EXPECT_EQ(InstallResult(c.output), c.install) << "install: " << c.output;
    }
}

TEST(Activity, StartAndTopActivityTexts) {
    // Starting alone, or followed by a Warning, gives 0; an Error line with either line ending
    // gives -1, and so does an empty answer.
    EXPECT_EQ(StartActivityResult("Starting: Intent { cmp=a/b.C }\n"), 0);
    EXPECT_EQ(StartActivityResult("Error type 3\nError: Activity class {a/b.C} does not exist.\n"), -1);
    EXPECT_EQ(StartActivityResult("Starting: Intent { cmp=a/b.C }\r\nError type 3\r\n"
                                  "Error: Activity class {a/b.C} does not exist.\r\n"),
              -1);
    EXPECT_EQ(StartActivityResult("Starting: Intent { cmp=a/b.C }\nWarning: Activity not started, its current "
                                  "task has been brought to the front\n"),
              0);
    EXPECT_EQ(StartActivityResult(""), -1);

    std::string component = "untouched";
    // On failure the component is left as it was, which the "untouched" value checks.
    EXPECT_FALSE(ParseTopActivity("  mFocusedActivity: null\n", component));
    EXPECT_FALSE(ParseTopActivity("", component));
    EXPECT_EQ(component, "untouched");
    // The component is the text after "u0 " up to the next blank, so the record id and the task
    // number are left out.
    EXPECT_TRUE(ParseTopActivity("  mFocusedActivity: ActivityRecord{41c3 u0 com.a/.Main t12}\n", component));
    EXPECT_EQ(component, "com.a/.Main");
    EXPECT_TRUE(ParseTopActivity("mFocusedActivity: ActivityRecord{1 u0 com.b/com.b.Act}\r\n", component));
    EXPECT_EQ(component, "com.b/com.b.Act}");  // only blanks and line ends stop it
    // Only the u0 marker is needed: with nothing after it the parse succeeds and the component is
    // empty.
    EXPECT_TRUE(ParseTopActivity("x u0 ", component));
    EXPECT_EQ(component, "");
}

TEST(Root, IdAnswer) {
    EXPECT_TRUE(IdSaysRoot("uid=0(root) gid=0(root) context=u:r:su:s0\n"));
    EXPECT_FALSE(IdSaysRoot("uid=2000(shell) gid=2000(shell) groups=1003(graphics)\n"));
}

TEST(Paths, OnlyPlainPathsReachTheRootShell) {
    // IsSafeQuotedPath accepts spaces, parentheses and non-ASCII text; it rejects dollar signs,
    // backquotes, double quotes, backslashes, line breaks, empty text and null.
    EXPECT_TRUE(IsSafeQuotedPath("/sdcard/DCIM/My Photos/a (1).jpg"));
    EXPECT_TRUE(IsSafeQuotedPath("/sdcard/照片/a.jpg"));
    for (const char *bad : {"/sdcard/$(reboot)", "/sdcard/`id`", "/a\"; rm -rf /; \"", "/a\\b", "/a\r\nreboot", ""})
        EXPECT_FALSE(IsSafeQuotedPath(bad)) << bad;
    EXPECT_FALSE(IsSafeQuotedPath(nullptr));

    // IsSafeBarePath is stricter: dots, slashes and non-ASCII letters pass, but spaces, shell
    // punctuation, single quotes, dollar signs and empty text do not.
    EXPECT_TRUE(IsSafeBarePath("/data/data/com.android.providers.contacts/databases/contacts2.db"));
    EXPECT_TRUE(IsSafeBarePath("/sdcard/照片"));
    for (const char *bad : {"/a b", "/a;reboot", "/a&", "/a|b", "/a>b", "/a*", "/a'b", "/$x", ""})
        EXPECT_FALSE(IsSafeBarePath(bad)) << bad;

    // IsSafeHostPath accepts a space but rejects a double quote, as in a path that would close its
    // quotes and add -s other.
    EXPECT_TRUE(IsSafeHostPath("/tmp/with blank/service.apk"));
    EXPECT_FALSE(IsSafeHostPath("/tmp/a\" -s other \"b"));
}

}  // namespace
