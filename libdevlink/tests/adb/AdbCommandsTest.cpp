// File, package and port commands against a stand-in adb.

#include <chrono>
#include <cstring>
#include <string>

#include "AdbStandIn.h"
#include "devlink/adb.h"
#include "devlink/memory.h"

using namespace devlink_test;
using Args = std::vector<std::string>;

namespace {

class Commands : public AdbStandIn {};

// Runs AdbPushFile against five scripted answers. Success text or no output gives 0, a remote
// create failure gives 2, a missing local file gives 1, and an unknown device gives 0.
TEST_F(Commands, PushKeepsAQuotedLocalPathWholeAndClassifiesItsAnswer) {
    const std::string line = "-s S push /tmp/my file.db /sdcard/x.db";
    struct Case {
        const char *answer;
        bool onStderr;
        int result;
    } cases[] = {
        {"/tmp/my file.db: 1 file pushed, 0 skipped.\n", false, 0},
        {"", false, 0},
        {"adb: error: failed to copy '/tmp/my file.db' to '/sdcard/x.db': remote couldn't create file: "
         "Permission denied\n", true, 2},
        {"adb: error: cannot stat '/tmp/my file.db': No such file or directory\n", true, 1},
        {"error: device 'S' not found\n", true, 0},
    };
    for (const Case &c : cases) {
        // Both answer files are removed first, so a stderr answer from one case cannot linger into
        // the next.
        std::filesystem::remove(dir() / "answers" / (KeyOf(line) + ".err"));
        std::filesystem::remove(dir() / "answers" / KeyOf(line));
        if (c.onStderr)
            answerError(line, c.answer);
        else
            answer(line, c.answer);
        EXPECT_EQ(AdbPushFile("S", "/tmp/my file.db", "/sdcard/x.db"), c.result) << c.answer;
    }
    // The local path with a space reaches adb as a single argument, not split at the blank.
    EXPECT_EQ(calls().back(), (Args{"-s", "S", "push", "/tmp/my file.db", "/sdcard/x.db"}));
}

TEST_F(Commands, RootPullCopiesPullsAndRemovesTheTemporaryFile) {
    // A non-root prompt; the stand-in answers the pull of whatever
    // temporary name was chosen.
    writeScript(EchoFunction() + R"SH(
{ printf '%s\n' "$@"; printf '\036\n'; } >> "$D/calls"
if [ "$3" = shell ]; then
  printf '$ '
  while IFS= read -r line; do
    line=${line//$'\r'/}; printf '%s\n' "$line" >> "$D/shell.log"
    [ "$line" = su ] && { printf '# '; continue; }
    [ "${line#echo }" != "$line" ] && echoWords "$line"
    printf '# '
  done
  exit 0
fi
[ "$3" = pull ] && echo "$4: 1 file pulled, 0 skipped."
exit 0
)SH");
    EXPECT_EQ(AdbPullFile("S", "/data/data/com.android.providers.contacts/databases/contacts2.db", "/tmp/out dir/c.db"), 0);
    std::vector<std::string> lines = shellLines();
    // Six shell lines are expected; only su, dd, chmod and rm at positions 0, 1, 3 and 5 are
    // checked, and the lines between them are not.
    ASSERT_EQ(lines.size(), 6u);
    // Skips the three characters of "of=" to leave the temporary path the library chose.
    std::string temporary = lines[1].substr(lines[1].find("of=") + 3);
    // rfind starting at position 0 can only match at the start, so this checks that the name
    // begins with the prefix.
    EXPECT_EQ(temporary.rfind("/data/local/tmp/", 0), 0u);
    EXPECT_EQ(lines[0], "su");
    EXPECT_EQ(lines[1], "dd  if=/data/data/com.android.providers.contacts/databases/contacts2.db of=" + temporary);
    EXPECT_EQ(lines[3], "chmod 777 " + temporary);
    EXPECT_EQ(lines[5], "rm " + temporary);
    Args pull;
    // The last pull call is kept, and it must copy the temporary file, not the protected source,
    // to the local path.
    for (const Args &call : calls())
        if (call.size() > 2 && call[2] == "pull") pull = call;
    EXPECT_EQ(pull, (Args{"-s", "S", "pull", temporary, "/tmp/out dir/c.db"}));
}

// The shell part only echoes, while the pull writes a permission error to stderr, which
// AdbPullFile reports as 2.
TEST_F(Commands, PullReportsThePullsOwnFailure) {
    writeScript(EchoFunction() + R"SH(
if [ "$3" = shell ]; then
  printf '# '
  while read -r line; do line=${line//$'\r'/}; [ "${line#echo }" != "$line" ] && echoWords "$line"; printf '# '; done
  exit 0
fi
[ "$3" = pull ] && echo "adb: error: cannot create '$5': Permission denied" >&2
exit 0
)SH");
    EXPECT_EQ(AdbPullFile("S", "/data/x.db", "/root-only/x.db"), 2);
}

// With a root prompt, each shell line is compared verbatim, including the doubled blank after rm
// and mv and the quoted paths. A "No such file" answer gives 1.
TEST_F(Commands, RootFileCommandsEndTheirLinesAndClassifyByB) {
    setPrompt("# ");
    shellAnswer("rm  \"/sdcard/gone.jpg\"", "rm: /sdcard/gone.jpg: No such file or directory\n");
    EXPECT_EQ(AdbRemoveFile("S", "/sdcard/gone.jpg"), 1);
    EXPECT_EQ(AdbRenameFile("S", "/sdcard/a b.jpg", "/sdcard/c.jpg"), 0);
    EXPECT_EQ(AdbRemoveDirectory("S", "/sdcard/old"), 0);
    EXPECT_EQ(shellLines(), (Args{"rm  \"/sdcard/gone.jpg\"", "mv  \"/sdcard/a b.jpg\"  \"/sdcard/c.jpg\"",
                                  "rm -r \"/sdcard/old\""}));
}

// Each directory costs two shell lines, mkdir then chmod 777. A permission error on the chmod
// gives 2.
TEST_F(Commands, MakeDirectoryClassifiesTheChmodAnswerByA) {
    setPrompt("# ");
    shellAnswer("chmod 777 /data/ro", "chmod: /data/ro: Permission denied\n");
    EXPECT_EQ(AdbMakeDirectory("S", "/data/ro"), 2);
    EXPECT_EQ(AdbMakeDirectory("S", "/sdcard/new"), 0);
    EXPECT_EQ(shellLines(), (Args{"mkdir /data/ro", "chmod 777 /data/ro", "mkdir /sdcard/new", "chmod 777 /sdcard/new"}));
}

TEST_F(Commands, UnsafeOrMissingArgumentsRunNothing) {
    // Each call must return -1 for command substitution, semicolons, embedded quotes, a space in a
    // pull source, a null argument or a path too long for the buffer.
    EXPECT_EQ(AdbRemoveFile("S", "/sdcard/$(reboot)"), -1);
    EXPECT_EQ(AdbRenameFile("S", "/sdcard/a", "/sdcard/b\"; reboot; \""), -1);
    EXPECT_EQ(AdbMakeDirectory("S", "/sdcard/a;reboot"), -1);
    EXPECT_EQ(AdbPullFile("S", "/data/a b.db", "/tmp/x"), -1);
    EXPECT_EQ(AdbPushFile("S", "/tmp/a\" -s other \"b", "/sdcard/x"), -1);
    EXPECT_EQ(AdbPushFile(nullptr, "/tmp/a", "/sdcard/x"), -1);
    EXPECT_EQ(AdbPullFile("S", nullptr, "/tmp/x"), -1);
    EXPECT_EQ(AdbInstallPackage("S", nullptr), -1);
    EXPECT_EQ(AdbUninstallPackage(nullptr, "com.x"), -1);
    EXPECT_EQ(AdbRemoveDirectory(nullptr, "/sdcard/x"), -1);
    // A line that does not fit the 512-byte command buffer is not cut short.
    EXPECT_EQ(AdbPushFile("S", ("/tmp/" + std::string(600, 'a')).c_str(), "/sdcard/x"), -1);
    EXPECT_EQ(AdbRemoveFile("S", ("/sdcard/" + std::string(600, 'a')).c_str()), -1);
    // Empty call and shell logs show that each refusal happens before any adb process or shell
    // starts.
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(shellLines().empty());
}

// Install gives 0 only for an answer ending in Success; a Failure line or no output gives 1.
TEST_F(Commands, InstallAndUninstallResults) {
    const std::string install = "-s S install -r /tmp/service.apk";
    struct Case {
        const char *answer;
        int result;
    } installs[] = {
        {"Performing Push Install\n/tmp/service.apk: 1 file pushed.\n\tpkg: /data/local/tmp/service.apk\nSuccess\r\n", 0},
        {"Performing Push Install\nFailure [INSTALL_FAILED_INVALID_APK]\r\n", 1},
        {"", 1},
    };
    for (const Case &c : installs) {
        answer(install, c.answer);
        EXPECT_EQ(AdbInstallPackage("S", "/tmp/service.apk"), c.result) << c.answer;
    }
    EXPECT_EQ(calls().back(), (Args{"-s", "S", "install", "-r", "/tmp/service.apk"}));

    answer("-s S uninstall com.x", "Success\n");
    // Uninstall reports 1 for Success and 0 for an unknown device.
    EXPECT_EQ(AdbUninstallPackage("S", "com.x"), 1);
    answerError("-s G uninstall com.x", "error: device 'G' not found\n");
    EXPECT_EQ(AdbUninstallPackage("G", "com.x"), 0);
    EXPECT_EQ(calls().back(), (Args{"-s", "G", "uninstall", "com.x"}));
}

// The script prints the waiting line and then sleeps 60 seconds. The test passes only if the call
// returns 0 within 20 seconds.
TEST_F(Commands, UninstallOfAPhoneThatStaysAwayDoesNotWaitForever) {
    // adb 29 waits for a phone it no longer knows instead of failing.
    writeScript("echo '- waiting for device -' >&2; exec sleep 60\n");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(AdbUninstallPackage("GONE", "com.x"), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST_F(Commands, ActivitiesAndForward) {
    // The component string holds a doubled blank before -a, yet the expected argv below has no
    // empty argument, since blanks only separate arguments.
    const char *component = "com.brightvale.service.android/com.java.service.MainActivity  -a "
                            "android.intent.action.MAIN -c android.intent.category.LAUNCHER";
    answer("-s S shell am start -n com.brightvale.service.android/com.java.service.MainActivity -a "
           "android.intent.action.MAIN -c android.intent.category.LAUNCHER",
           "Starting: Intent { cmp=com.brightvale.service.android/com.java.service.MainActivity }\r\n");
    EXPECT_EQ(AdbStartActivity("S", component), 0);
    EXPECT_EQ(calls().back(),
              (Args{"-s", "S", "shell", "am", "start", "-n", "com.brightvale.service.android/com.java.service.MainActivity",
                    "-a", "android.intent.action.MAIN", "-c", "android.intent.category.LAUNCHER"}));
    // A component with no scripted answer gives -1.
    EXPECT_EQ(AdbStartActivity("S", "com.none/.Missing"), -1);

    EXPECT_EQ(AdbForceStopApp("S", "com.x"), 0);
    EXPECT_EQ(calls().back(), (Args{"-s", "S", "shell", "am", "force-stop", "com.x"}));

    const std::string top = "-s S shell dumpsys activity activities | grep mFocusedActivity";
    char focused[16] = "untouched";
    // A failed lookup must leave the caller's buffer as it was.
    EXPECT_EQ(AdbGetTopActivity("S", focused, sizeof focused), -1);
    EXPECT_STREQ(focused, "untouched");
    answer(top, "  mFocusedActivity: ActivityRecord{42a u0 com.brightvale.service.android/com.java.service.MainActivity t3}\r\n");
    EXPECT_EQ(AdbGetTopActivity("S", focused, sizeof focused), 0);
    // A 16-byte buffer keeps 15 characters and the terminating NUL.
    EXPECT_STREQ(focused, "com.brightvale.");  // cut to the buffer
    char wide[1024];
    EXPECT_EQ(AdbGetTopActivity("S", wide, sizeof wide), 0);
    // With room, only the component name is returned, without the ActivityRecord wrapping or the
    // task field.
    EXPECT_STREQ(wide, "com.brightvale.service.android/com.java.service.MainActivity");

    // The two ports become separate tcp: arguments, local first.
    EXPECT_EQ(AdbForward("S", 10240, 10241), 0);
    EXPECT_EQ(calls().back(), (Args{"-s", "S", "forward", "tcp:10240", "tcp:10241"}));
}

// Builds 3001 lines, far past 2048 bytes. The returned block must hold all of them with an exact
// length and is released with DevlinkFree.
TEST_F(Commands, PackageListingIsNotCutAt2048Bytes) {
    std::string listing;
    for (int i = 0; i < 3000; ++i) listing += "package:com.example.app" + std::to_string(i) + "\n";
    listing += "package:com.brightvale.service.android\n";
    answer("-s S shell pm list packages -3", listing);
    answer("-s S shell pm list packages -s", "package:android\n");

    char *text = nullptr;
    size_t length = 0;
    ASSERT_EQ(AdbListPackege3("S", &text, &length), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(length, listing.size());
    EXPECT_EQ(std::string(text, length), listing);
    DevlinkFree(text);

    ASSERT_EQ(AdbListPackegeSys("S", &text, &length), 0);
    EXPECT_STREQ(text, "package:android\n");
    DevlinkFree(text);
    EXPECT_EQ(calls().back(), (Args{"-s", "S", "shell", "pm", "list", "packages", "-s"}));

    // A non-null marker shows that a refused call resets both out-parameters, to null and 0.
    text = reinterpret_cast<char *>(0x1);
    EXPECT_EQ(AdbListPackege3(nullptr, &text, &length), -1);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(length, 0u);
}

// These five entry points return 0 without starting adb.
TEST_F(Commands, DoNothingCommandsRunNothing) {
    EXPECT_EQ(AdbStartService("S", "x"), 0);
    EXPECT_EQ(AdbStopService("S", "x"), 0);
    EXPECT_EQ(AdbSendBroadcast("S", "x"), 0);
    EXPECT_EQ(AdbCaptureScreen("S", "x"), 0);
    EXPECT_EQ(AdbGetFileInfo("S", "x"), 0);
    EXPECT_TRUE(calls().empty());
}

}  // namespace
