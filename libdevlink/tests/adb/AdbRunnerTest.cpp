// The three runners against a stand-in adb.

#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <string>

#include "AdbStandIn.h"
#include "devlink/adb.h"

using namespace devlink_test;
using Clock = std::chrono::steady_clock;

namespace {

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A buffer with guard bytes behind the part the runner may use.
struct GuardedBuffer {
    // Fills capacity plus 64 guard bytes with 0x7f, so any write past capacity changes a guard
    // byte.
    explicit GuardedBuffer(size_t capacity) : capacity(capacity), bytes(capacity + 64, '\x7f') {}
    char *data() { return bytes.data(); }
    bool guardIntact() const {
        for (size_t i = capacity; i < bytes.size(); ++i)
            if (bytes[i] != '\x7f') return false;
        return true;
    }
    // Reads at most capacity bytes, so a missing terminator does not run on into the guard.
    std::string text() const { return std::string(bytes.data(), strnlen(bytes.data(), capacity)); }
    size_t capacity;
    std::string bytes;
};

class Runner : public AdbStandIn {};

TEST_F(Runner, TaskRunnerCollectsBothStreamsInArrivalOrderWithSplitArguments) {
    // The script records its arguments one per line, with a \036 line after each call, then writes
    // to standard output and standard error with pauses, so the order of arrival is fixed.
    writeScript(R"SH(
{ printf '%s\n' "$@"; printf '\036\n'; } >> "$D/calls"
echo out1; sleep 0.2; echo err1 >&2; sleep 0.2; echo out2
)SH");
    char output[DEVLINK_OUTPUT_SIZE];
    EXPECT_EQ(AdbCommandOC(" -s SER push  \"/tmp/a b\"  /sdcard/x", output, sizeof output, true), 0);
    // The task runner merges both streams in the order they arrived.
    EXPECT_STREQ(output, "out1\nerr1\nout2\n");
    ASSERT_EQ(calls().size(), 1u);
    // The quoted "/tmp/a b" arrives as one argument, and the extra spaces vanish.
    EXPECT_EQ(calls()[0], (std::vector<std::string>{"-s", "SER", "push", "/tmp/a b", "/sdcard/x"}));
}

TEST_F(Runner, EmptyCommandLineRunsAdbWithoutArguments) {
    // Prints usage only when adb got no arguments at all.
    writeScript("[ $# -eq 0 ] && echo usage\n");
    char output[DEVLINK_OUTPUT_SIZE];
    AdbCommandOC("", output, sizeof output, true);
    EXPECT_STREQ(output, "usage\n");
}

TEST_F(Runner, NoRunnerWritesPastTheCallersBuffer) {
    // 5000 characters on stdout, more than any buffer below.
    writeScript("head -c 5000 /dev/zero | tr '\\0' 'x'\n");
    // Capacity 1 leaves room for the terminator alone, so the expected text is empty.
    for (size_t capacity : {size_t{1}, size_t{16}, size_t{2048}}) {
        GuardedBuffer task(capacity), fork(capacity), shell(capacity);
        AdbCommandOC("x", task.data(), capacity, true);
        AdbCommandPosix("x", fork.data(), capacity, true);
        // AdbShellCommand returns 1 here, even though its buffer was filled.
        EXPECT_EQ(AdbShellCommand("SER", "x", shell.data(), capacity), 1);
        for (GuardedBuffer *buffer : {&task, &fork, &shell}) {
            EXPECT_TRUE(buffer->guardIntact()) << capacity;
            // Each runner keeps the first capacity - 1 characters, terminates them, and leaves the
            // guard untouched.
            EXPECT_EQ(buffer->text(), std::string(capacity - 1, 'x')) << capacity;
        }
    }
}

TEST_F(Runner, OutputLargerThanAPipeDoesNotBlock) {
    // 300000 bytes is far more than a pipe buffer holds, so a runner that waited for adb to exit
    // before reading would block forever.
    writeScript("head -c 300000 /dev/zero | tr '\\0' 'y'; echo tail >&2\n");
    std::string big(400000, '\0');
    AdbCommandOC("x", big.data(), big.size(), true);
    // The task runner adds the 5 bytes of "tail\n" from standard error to the 300000.
    EXPECT_EQ(strlen(big.c_str()), 300005u);
    AdbCommandPosix("x", big.data(), big.size(), true);
    EXPECT_EQ(strlen(big.c_str()), 300000u);  // standard output only
}

TEST_F(Runner, ForkRunnerCollectsStandardOutputOnly) {
    writeScript("echo visible; echo hidden >&2\n");
    char output[DEVLINK_OUTPUT_SIZE];
    AdbCommandPosix("x", output, sizeof output, true);
    EXPECT_STREQ(output, "visible\n");
}

TEST_F(Runner, StatusRunnerTellsHowAdbEnded) {
    // AdbCommandPosixStatus returns adb's exit code, 1 and 7 here, and -1 when adb was killed by a
    // signal, as with kill -9 on the script's own shell.
    const struct {
        const char *script;
        int status;
    } cases[] = {
        {"echo pulled\n", 0},
        {"echo partly; echo 'adb: error: failed to copy' >&2; exit 1\n", 1},
        {"exit 7\n", 7},
        {"echo partly; kill -9 $$\n", -1},
    };
    for (const auto &c : cases) {
        writeScript(c.script);
        char output[DEVLINK_OUTPUT_SIZE];
        EXPECT_EQ(AdbCommandPosixStatus("-s SER pull /sdcard/x /tmp/y", output, sizeof output), c.status)
            << c.script;
    }
    writeScript("echo partly; exit 1\n");
    char output[DEVLINK_OUTPUT_SIZE];
    EXPECT_EQ(AdbCommandPosixStatus("x", output, sizeof output), 1);
    // Output printed before a failing exit is still returned.
    EXPECT_STREQ(output, "partly\n");
    // Points the runner at a path with no file, so no adb can run and the result is -1.
    devlink::SetAdbPathForTesting((dir() / "missing-adb").string());
    EXPECT_EQ(AdbCommandPosixStatus("x", output, sizeof output), -1);
}

TEST_F(Runner, WithoutWaitingTheChildIsStoppedAfterOneSecond) {
    // exec replaces the script's shell with sleep, so the adb process itself stays alive for 30
    // seconds.
    writeScript("echo early; exec sleep 30\n");
    char output[DEVLINK_OUTPUT_SIZE];
    for (auto runner : {&AdbCommandOC, &AdbCommandPosix}) {
        Clock::time_point start = Clock::now();
        // With wait set to false the runner stops adb after about one second and keeps what it
        // printed until then; the bounds allow 0.9 to 5 seconds.
        runner("-s SER shell su", output, sizeof output, false);
        double elapsed = SecondsSince(start);
        EXPECT_STREQ(output, "early\n");
        EXPECT_GE(elapsed, 0.9);
        EXPECT_LT(elapsed, 5.0);
    }
}

TEST_F(Runner, AServerLeftBehindDoesNotHoldTheRunner) {
    // adb starting its server leaves a grandchild that may still hold the
    // pipes; the runner ends when adb itself has exited.
    writeScript("(sleep 20) 2>/dev/null & echo started\n");
    char output[DEVLINK_OUTPUT_SIZE];
    Clock::time_point start = Clock::now();
    AdbCommandOC("start-server", output, sizeof output, true);
    EXPECT_STREQ(output, "started\n");
    AdbCommandPosix("start-server", output, sizeof output, true);
    EXPECT_STREQ(output, "started\n");
    // Both runs together must end well before a single 20-second sleep would.
    EXPECT_LT(SecondsSince(start), 10.0);
}

TEST_F(Runner, MissingAdbGivesEmptyTextAndANonExecutableOneIsMadeExecutable) {
    writeScript("echo ran\n");
    char output[DEVLINK_OUTPUT_SIZE];
    // Drops the execute bits; the printed "ran" shows that the runner made the script executable
    // again.
    chmod((dir() / "adb").c_str(), 0644);
    AdbCommandOC("x", output, sizeof output, true);
    EXPECT_STREQ(output, "ran\n");

    devlink::SetAdbPathForTesting((dir() / "missing-adb").string());
    // "stale" shows that a missing adb clears the buffer instead of leaving old text in it.
    strcpy(output, "stale");
    AdbCommandOC("x", output, sizeof output, true);
    EXPECT_STREQ(output, "");
    strcpy(output, "stale");
    AdbCommandPosix("x", output, sizeof output, true);
    EXPECT_STREQ(output, "");
}

TEST_F(Runner, ShellCommandFormatsItsLineAndKeepsTheBufferWhenNothingIsPrinted) {
    char output[DEVLINK_OUTPUT_SIZE] = "before";
    EXPECT_EQ(AdbShellCommand("SER", "am force-stop  com.x", output, sizeof output), 1);
    EXPECT_STREQ(output, "before");
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0], (std::vector<std::string>{"-s", "SER", "shell", "am", "force-stop", "com.x"}));

    // Each null argument returns -1 before adb is started, which the unchanged call count
    // confirms.
    EXPECT_EQ(AdbShellCommand(nullptr, "x", output, sizeof output), -1);
    EXPECT_EQ(AdbShellCommand("SER", nullptr, output, sizeof output), -1);
    EXPECT_EQ(AdbShellCommand("SER", "x", nullptr, 0), -1);
    EXPECT_EQ(AdbShellCommand(nullptr, nullptr, nullptr, 0), -1);
    EXPECT_EQ(calls().size(), 1u);
}

// Each phase ends once the shell has printed the marker typed after it.
const std::string kSuMarkerLine = "echo \"devlink-su\"\"-settled\"";
// The two quoted halves join only when the shell runs the echo, so the typed line that is echoed
// back never holds the whole marker and cannot end a phase early.
const std::string kScriptMarkerLine = "echo \"devlink-script\"\"-settled\"";

TEST_F(Runner, RootShellRunsSuWhenThePromptIsNotRoot) {
    shellAnswer("chmod 777 /data/x", "chmod done\n");
    char output[DEVLINK_OUTPUT_SIZE];
    EXPECT_EQ(AdbRootShell("SER", "chmod 777 /data/x\r\n", output, sizeof output), 0);
    EXPECT_EQ(shellLinesWithMarkers(),
              (std::vector<std::string>{"su", kSuMarkerLine, "chmod 777 /data/x", kScriptMarkerLine}));
    EXPECT_NE(std::strstr(output, "chmod done\n"), nullptr) << output;
    EXPECT_EQ(std::strstr(output, "devlink"), nullptr) << output;  // the markers are not part of the answer
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0], (std::vector<std::string>{"-s", "SER", "shell"}));  // the phone is chosen
}

TEST_F(Runner, RootShellSkipsSuAtARootPrompt) {
    // This root prompt makes the runner leave out su and its marker.
    setPrompt("root@phone:/ # ");
    char output[DEVLINK_OUTPUT_SIZE];
    AdbRootShell("SER", "rm /data/local/tmp/1\r\n", output, sizeof output);
    EXPECT_EQ(shellLinesWithMarkers(), (std::vector<std::string>{"rm /data/local/tmp/1", kScriptMarkerLine}));
}

// A slow phone: su and every line of the script take longer than a fixed
// settling pause would allow. The whole script still runs before the shell
// is ended, and its whole answer is returned.
TEST_F(Runner, RootShellWaitsForASlowShellToFinishTheScript) {
    setShellDelay("0.7");
    shellAnswer("chmod 777 /data/a", "a done\n");
    // The leading tabs and space are kept in the line sent to the shell.
    shellAnswer("\t\t\t\t chmod 777 /data/b", "b done\n");
    char output[DEVLINK_OUTPUT_SIZE];
    EXPECT_EQ(AdbRootShell("SER", "chmod 777 /data/a\r\n\t\t\t\t chmod 777 /data/b\r\n", output, sizeof output), 0);
    EXPECT_EQ(shellLinesWithMarkers(), (std::vector<std::string>{"su", kSuMarkerLine, "chmod 777 /data/a",
                                                      "\t\t\t\t chmod 777 /data/b", kScriptMarkerLine}));
    // The answers come back with the shell's "# " prompt between them.
    EXPECT_NE(std::strstr(output, "a done\n# b done\n"), nullptr) << output;
    EXPECT_EQ(std::strstr(output, "devlink"), nullptr) << output;
}

TEST_F(Runner, RootShellKeepsToTheBufferAndEndsWhenTheShellLeaves) {
    shellAnswer("cat big", std::string(5000, 'z'));
    GuardedBuffer small(64);
    AdbRootShell("SER", "cat big\r\n", small.data(), small.capacity);
    EXPECT_TRUE(small.guardIntact());
    // Full to the last byte (the prompt that followed su may come first).
    EXPECT_EQ(small.text().size(), 63u);
    EXPECT_EQ(small.text().substr(small.text().size() - 50), std::string(50, 'z'));

    // A shell that ends at once (the phone vanished) cannot hold the caller.
    writeScript("echo \"error: device 'SER' not found\" >&2; exit 1\n");
    char output[DEVLINK_OUTPUT_SIZE];
    Clock::time_point start = Clock::now();
    AdbRootShell("SER", "id\r\n", output, sizeof output);
    EXPECT_STREQ(output, "");
    // A shell that has exited must end the runner within 3 seconds and leave empty text.
    EXPECT_LT(SecondsSince(start), 3.0);
}

TEST_F(Runner, RestartRunsKillThenStartServer) {
    // Restart makes exactly two adb calls, kill-server and then start-server.
    EXPECT_EQ(AdbRestartAdb(), 0);
    ASSERT_EQ(calls().size(), 2u);
    EXPECT_EQ(calls()[0], (std::vector<std::string>{"kill-server"}));
    EXPECT_EQ(calls()[1], (std::vector<std::string>{"start-server"}));
    // AdbKillOtherADB returns 0 without starting adb.
    EXPECT_EQ(AdbKillOtherADB(), 0);
    EXPECT_EQ(calls().size(), 2u);
}

}  // namespace
