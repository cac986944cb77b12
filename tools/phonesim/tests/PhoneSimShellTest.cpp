// The phone's shell without adb: parsing, users and the file commands; adb
// message framing.
#include "AdbMessage.h"
#include "Phone.h"
#include "ProcessLauncher.h"
#include "PhonePaths.h"
#include "PhoneSimFixture.h"
#include "Shell.h"
#include "ShellParser.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <csignal>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace phonesim;

namespace {

TEST(ShellParser, SplitsWordsQuotesOperatorsAndRedirections)
{
    struct Case {
        std::string line;
        std::vector<std::vector<std::string>> commands;  // argv of each command, in order
        std::vector<std::string> connectors;
    } cases[] = {
        {"mv  \"/sdcard/a b.jpg\"  \"/sdcard/c\"", {{"mv", "/sdcard/a b.jpg", "/sdcard/c"}}, {""}},
        {"pm 'install' '-r' '/data/local/tmp/x.apk'", {{"pm", "install", "-r", "/data/local/tmp/x.apk"}}, {""}},
        {"cd /data/local/tmp; ./TestDisk&", {{"cd", "/data/local/tmp"}, {"./TestDisk"}}, {";", "&"}},
        {"dumpsys activity activities | grep mFocusedActivity",
         {{"dumpsys", "activity", "activities"}, {"grep", "mFocusedActivity"}}, {""}},
        {"a && b || c", {{"a"}, {"b"}, {"c"}}, {"&&", "||", ""}},
        {"echo a\\ b \"q\\\"x\" # comment", {{"echo", "a b", "q\"x"}}, {""}},
        {"\t\t\t\t chmod -R 777 /x", {{"chmod", "-R", "777", "/x"}}, {""}},
        {"", {}, {}},
    };
    // The connectors list holds one entry per pipeline, the operator after it, with "" for the
    // last. A "|" keeps commands in one pipeline, while ";", "&", "&&" and "||" start a new one.
    // Backslash and double-quote escapes are removed, "#" starts a comment, leading tabs are
    // skipped, and an empty line yields no pipelines.
    for (const auto& c : cases) {
        std::vector<ShellPipeline> pipelines;
        ASSERT_TRUE(parseShellLine(c.line, pipelines, nullptr)) << c.line;
        std::vector<std::vector<std::string>> commands;
        std::vector<std::string> connectors;
        for (const auto& p : pipelines) {
            for (const auto& command : p.commands)
                commands.push_back(command.argv);
            connectors.push_back(p.connector);
        }
        EXPECT_EQ(commands, c.commands) << c.line;
        EXPECT_EQ(connectors, c.connectors) << c.line;
    }
    std::vector<ShellPipeline> pipelines;
    // Redirections are taken out of argv: "<" sets input, ">" sets output and "2>&1" sets
    // errorToOutput.
    ASSERT_TRUE(parseShellLine("rm '/data/local/tmp/x.apk' </dev/null 2>&1 > out", pipelines, nullptr));
    const auto& command = pipelines.at(0).commands.at(0);
    EXPECT_EQ(command.input, "/dev/null");
    EXPECT_EQ(command.output, "out");
    EXPECT_TRUE(command.errorToOutput);
    // An unclosed quote, a line that starts with "|", a ">" with no file and two "&&" in a row
    // must all be refused.
    for (std::string bad : {"echo 'open", "| grep x", "cat >", "a && && b"})
        EXPECT_FALSE(parseShellLine(bad, pipelines, nullptr)) << bad;
}

// A full-size payload leaves in more than one send through a small socket
// buffer; the reader gets it whole. data_check is the byte sum only for a
// host that still checks it.
TEST(AdbMessageFraming, LargePayloadArrivesWholeAndTheChecksumOnlyWhenAsked)
{
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    // The small send buffer forces the writer into several partial sends.
    int small = 4096;
    setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    std::string payload(kDeviceMaxData, '\0');
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = char(i * 131 >> 3);
    // The reader runs on its own thread because the writer would block on the small buffer with
    // nobody draining the other end.
    std::thread reader([&] {
        AdbMessage message;
        EXPECT_TRUE(readAdbMessage(fds[1], message));
        EXPECT_EQ(message.command, A_WRTE);
        EXPECT_EQ(message.arg0, 5u);
        EXPECT_EQ(message.arg1, 9u);
        EXPECT_TRUE(message.data == payload);
    });
    // Passing false as the last argument leaves data_check at zero, as the second check below
    // shows.
    EXPECT_TRUE(writeAdbMessage(fds[0], encodeAdbHeader(A_WRTE, 5, 9, payload, false), payload));
    reader.join();
    close(fds[0]);
    close(fds[1]);

    // Bytes 16 to 19 of the header are the data_check word, read little-endian.
    auto checkField = [](const AdbHeader& header) {
        return uint32_t(uint8_t(header[16])) | uint32_t(uint8_t(header[17])) << 8 |
               uint32_t(uint8_t(header[18])) << 16 | uint32_t(uint8_t(header[19])) << 24;
    };
    // For "\x01\xff" the byte sum is 1 + 255 = 256, which is 0x100, when the checksum is asked
    // for, and 0 otherwise.
    EXPECT_EQ(checkField(encodeAdbHeader(A_WRTE, 1, 2, "\x01\xff", true)), 0x100u);
    EXPECT_EQ(checkField(encodeAdbHeader(A_WRTE, 1, 2, "\x01\xff", false)), 0u);
}

TEST(PhonePaths, NormalizeNeverClimbsAboveTheRoot)
{
    // From /data/local/tmp, three ".." reach "/" and the fourth stays there, giving /etc/passwd.
    // "//" and "." collapse.
    EXPECT_EQ(normalizePhonePath("/data/local/tmp", "../../../../etc/passwd"), "/etc/passwd");
    EXPECT_EQ(normalizePhonePath("/", "/sdcard//DCIM/./a.jpg"), "/sdcard/DCIM/a.jpg");
    EXPECT_EQ(normalizePhonePath("/sdcard", ".."), "/");
    // /data and everything under it is protected, except /data/local/tmp. A sibling name that only
    // starts with "data" is not protected.
    EXPECT_TRUE(isShellProtected("/data/data/com.whatsapp"));
    EXPECT_TRUE(isShellProtected("/data"));
    EXPECT_FALSE(isShellProtected("/data/local/tmp/TestDisk"));
    EXPECT_FALSE(isShellProtected("/database"));
}

// Links resolve the way the phone resolves them: inside its root, whatever
// they point at on the host.
TEST(PhonePaths, LinksResolveInsideThePhoneRoot)
{
    const std::string dir = makeTempDir("phonesim-links");
    const std::string root = dir + "/root";
    fs::create_directories(root + "/sdcard/DCIM");
    fs::create_directories(dir + "/host");
    std::string toHostRoot;  // from /sdcard on the host up to the host's "/"
    // One "../" per slash climbs from root/sdcard to the host's "/", so relative names the host
    // folder by a path that escapes the phone root on the host.
    for (char c : root + "/sdcard")
        toHostRoot += c == '/' ? "../" : "";
    fs::create_symlink(toHostRoot + dir.substr(1) + "/host", root + "/sdcard/relative");
    fs::create_symlink(dir + "/host", root + "/sdcard/absolute");
    fs::create_symlink("/etc", root + "/sdcard/etc");
    fs::create_symlink("DCIM", root + "/sdcard/camera");
    fs::create_symlink("camera/../camera", root + "/sdcard/again");
    fs::create_symlink("loop", root + "/sdcard/loop");
    struct Case {
        std::string phonePath;
        LastLink last;
        std::string host;
    } cases[] = {
        {"/sdcard/relative/x", LastLink::Follow, root + dir + "/host/x"},  // ".." stops at the phone's "/"
        {"/sdcard/absolute/x", LastLink::Follow, root + dir + "/host/x"},
        {"/sdcard/etc/hosts", LastLink::Follow, root + "/etc/hosts"},
        {"/sdcard/camera/a.jpg", LastLink::Follow, root + "/sdcard/DCIM/a.jpg"},
        {"/sdcard/again", LastLink::Follow, root + "/sdcard/DCIM"},
        {"/sdcard/camera", LastLink::Keep, root + "/sdcard/camera"},
        {"/sdcard/camera/a.jpg", LastLink::Keep, root + "/sdcard/DCIM/a.jpg"},
        {"/sdcard/loop", LastLink::Follow, ""},
        {"/sdcard/loop/x", LastLink::Keep, ""},
        {"/", LastLink::Follow, root},
    };
    // Relative and absolute host links both land under the phone root at root+dir+"/host", and
    // "/etc" maps to root/etc. "camera/../camera" goes from camera to DCIM, up to /sdcard and into
    // camera again, ending at DCIM. Keep leaves only the last link unresolved, so a link in
    // mid-path is still followed. A link to itself gives "".
    for (const auto& c : cases)
        EXPECT_EQ(hostPathWithin(root, c.phonePath, c.last), c.host) << c.phonePath;
    removeTree(dir);
}

// The simulator blocks SIGTERM, SIGINT and SIGHUP in every thread (its main
// thread takes them) and ignores SIGPIPE: the phone's programs must start
// with neither, or they could not be stopped.
TEST(ProcessLauncher, ChildrenStartWithNoSignalBlockedOrIgnored)
{
    sigset_t simulatorMask, previousMask;
    sigemptyset(&simulatorMask);
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&simulatorMask, s);
    // The mask is set on this thread before the launcher is made, so the launcher's thread
    // inherits it as the simulator's threads would.
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &simulatorMask, &previousMask), 0);
    auto previousPipe = signal(SIGPIPE, SIG_IGN);
    const std::string dir = makeTempDir("phonesim-signals");
    std::string launched, captured;
    {
        ProcessLauncher launcher;  // its thread starts with the mask above
        LaunchRequest request;
        request.program = "/bin/sh";
        // exec makes cat the shell's own process, so the status lines are those of the launched
        // program.
        request.args = {"-c", "exec cat /proc/self/status > " + dir + "/status.txt"};
        std::string error;
        pid_t pid = launcher.launch(request, &error);
        ASSERT_GT(pid, 0) << error;
        // Waits up to 3000 × 10 ms, which is 30 s, for the program to finish writing.
        for (int i = 0; i < 3000 && launcher.isRunning(pid); ++i)
            usleep(10000);
        std::ifstream in(dir + "/status.txt");
        launched.assign(std::istreambuf_iterator<char>(in), {});
    }
    // runAndCapture is checked under the same blocked mask and ignored SIGPIPE.
    runAndCapture({"cat", "/proc/self/status"}, &captured);
    // The SIGPIPE handler and the mask are restored before the checks, so later tests run with
    // this thread's earlier settings.
    signal(SIGPIPE, previousPipe);
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    removeTree(dir);
    for (const std::string* status : {&launched, &captured}) {
        // SigBlk and SigIgn of all zeros mean no signal is blocked and none is ignored.
        EXPECT_NE(status->find("\nSigBlk:\t0000000000000000\n"), std::string::npos) << *status;
        EXPECT_NE(status->find("\nSigIgn:\t0000000000000000\n"), std::string::npos) << *status;
    }
}

TEST(PhoneConf, AgentDelayIsMillisecondsOrNever)
{
    const struct {
        std::string value;
        bool loads;
        int delayMs;
    } cases[] = {
        {"2000", true, 2000}, {"0", true, 0}, {"never", true, Phone::kAgentNeverListens},
        {"", false, 0},       {"2s", false, 0}, {"-1", false, 0}, {"9999999", false, 0},
    };
    std::string dir = makeTempDir("phonesim-conf");
    // Accepted values are a whole number of milliseconds, 0, or "never". Refused values are an
    // empty one, a unit suffix, a negative number and 9999999.
    for (const auto& c : cases) {
        PhoneOptions options;
        std::string error;
        // &c - cases is the case's index, which gives each case its own phone folder.
        std::string phoneDir = dir + "/phone-" + std::to_string(&c - cases);
        ASSERT_TRUE(writeSmallPhone(phoneDir, options, &error)) << error;
        // The line is appended after the small phone's own settings.
        std::ofstream(phoneDir + "/phone.conf", std::ios::app) << "agentdelay=" << c.value << "\n";
        Phone phone;
        EXPECT_EQ(phone.load(phoneDir, &error), c.loads) << c.value << ": " << error;
        if (c.loads) {
            EXPECT_EQ(phone.agentDelayMs(), c.delayMs) << c.value;
        }
    }
    removeTree(dir);
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = makeTempDir("phonesim-shell");
        std::string error;
        ASSERT_TRUE(writeSmallPhone(dir_ + "/phone", PhoneOptions{}, &error)) << error;
        ASSERT_TRUE(phone_.load(dir_ + "/phone", &error)) << error;
    }
    void TearDown() override { removeTree(dir_); }

    // Collects, for one line, all the output the shell sends through its callback.
    std::string run(Shell& shell, const std::string& line)
    {
        std::string out;
        shell.runLine(line, [&](const std::string& s) { out += s; });
        return out;
    }
    std::string host(const std::string& phonePath) { return phone_.hostPath(phonePath); }

    std::string dir_;
    Phone phone_;
};

TEST_F(ShellTest, RootScriptOpensDatabaseFoldersButTheShellUserCannot)
{
    const std::string db = "/data/data/com.android.providers.contacts/databases/contacts2.db";
    // The shell user's chmod is denied, and the database keeps no read right for others.
    Shell user(phone_, true);
    EXPECT_EQ(run(user, "chmod -R 777 /data/data/com.android.providers.contacts/databases"),
              "chmod: /data/data/com.android.providers.contacts/databases: Permission denied\n");
    EXPECT_EQ(fs::status(host(db)).permissions() & fs::perms::others_read, fs::perms::none);

    // After su, chmod succeeds and leaves the database with mode 0777. A path that does not exist
    // is reported.
    Shell root(phone_, true);
    run(root, "su");
    EXPECT_TRUE(root.isRoot());
    EXPECT_EQ(root.prompt(), "root@ginkgo:/ # ");
    EXPECT_EQ(run(root, "chmod -R 777 /data/data/com.android.providers.contacts/databases"), "");
    EXPECT_EQ(fs::status(host(db)).permissions(), fs::perms::all);
    EXPECT_EQ(run(root, "chmod -R 777 /dbdata/databases/com.android.providers.telephony"),
              "chmod: /dbdata/databases/com.android.providers.telephony: No such file or directory\n");
    // The first exit returns from su to the shell user, and the second ends the shell.
    run(root, "exit");
    EXPECT_FALSE(root.isRoot());
    run(root, "exit");
    EXPECT_TRUE(root.finished());
}

TEST_F(ShellTest, FileCommandsActOnThePhoneRoot)
{
    Shell root(phone_, false);
    run(root, "su");
    EXPECT_EQ(run(root, "mkdir -p /sdcard/Pictures/New"), "");
    EXPECT_TRUE(fs::is_directory(host("/sdcard/Pictures/New")));
    // mkdir without -p refuses a folder that already exists.
    EXPECT_EQ(run(root, "mkdir /sdcard/Pictures/New"), "mkdir: '/sdcard/Pictures/New': File exists\n");
    EXPECT_EQ(run(root, "mv  \"/sdcard/Download/notes.txt\"  \"/sdcard/Pictures/New\""), "");
    EXPECT_TRUE(fs::exists(host("/sdcard/Pictures/New/notes.txt")));
    EXPECT_EQ(run(root, "cat /sdcard/Pictures/New/notes.txt | grep milk"), "milk\n");
    EXPECT_EQ(run(root, "echo one > /sdcard/x.txt; echo two >> /sdcard/x.txt; cat /sdcard/x.txt"), "one\ntwo\n");
    // "one\ntwo\n" is 8 bytes, which is what dd reports.
    std::string dd = run(root, "dd  if=/sdcard/x.txt of=/data/local/tmp/123456");
    EXPECT_NE(dd.find("8 bytes transferred"), std::string::npos) << dd;
    EXPECT_EQ(run(root, "cat /data/local/tmp/123456"), "one\ntwo\n");
    EXPECT_EQ(run(root, "rm /sdcard/Pictures"), "rm: /sdcard/Pictures: Is a directory\n");
    // rm -r succeeds silently, so the only output is ls's error.
    EXPECT_EQ(run(root, "rm -r /sdcard/Pictures && ls /sdcard/Pictures"),
              "ls: /sdcard/Pictures: No such file or directory\n");
    // -f makes removing a missing folder silent.
    EXPECT_EQ(run(root, "rm -rf /sdcard/Pictures"), "");
    EXPECT_EQ(run(root, "rmdir -r \"/sdcard/Music\""), "rmdir: Unknown option 'r' (see \"rmdir --help\")\n");
    EXPECT_EQ(run(root, "rmdir /sdcard/Music"), "");
    // Removing "/" is refused even as root, and /sdcard/DCIM stays.
    EXPECT_EQ(run(root, "rm -r /"), "rm: /: Permission denied\n");
    EXPECT_TRUE(fs::exists(host("/sdcard/DCIM")));
    EXPECT_EQ(run(root, "cd /data/local/tmp; pwd"), "/data/local/tmp\n");
    // A missing program started with & still reports not found.
    EXPECT_EQ(run(root, "./missing&"), "/system/bin/sh: ./missing: not found\n");
    // false makes && skip its echo, and || runs the other one.
    EXPECT_EQ(run(root, "false && echo no || echo yes"), "yes\n");
}

TEST_F(ShellTest, LinksAreRemovedAndCopiedAsLinks)
{
    const std::string outside = dir_ + "/outside";
    fs::create_directories(outside);
    std::ofstream(outside + "/secret.txt") << "host file";
    fs::create_directories(host("/sdcard/Linked"));
    fs::create_symlink(outside + "/secret.txt", host("/sdcard/Linked/secret.txt"));
    fs::create_symlink(outside, host("/sdcard/Linked/outside"));
    Shell root(phone_, false);
    run(root, "su");
    // cp -r copies the links as links rather than the host files. Reading through either the copy
    // or the folder link must not show host content.
    EXPECT_EQ(run(root, "cp -r /sdcard/Linked /sdcard/Copy"), "");
    EXPECT_TRUE(fs::is_symlink(host("/sdcard/Copy") + "/secret.txt"));
    for (const char* path : {"/sdcard/Copy/secret.txt", "/sdcard/Linked/outside/secret.txt"})
        EXPECT_EQ(run(root, std::string("cat ") + path).find("host file"), std::string::npos) << path;
    // rm removes the links themselves, and the host file they pointed to stays.
    EXPECT_EQ(run(root, "rm /sdcard/Linked/secret.txt; rm -r /sdcard/Linked/outside /sdcard/Copy"), "");
    EXPECT_FALSE(fs::exists(host("/sdcard/Linked") + "/outside"));
    EXPECT_TRUE(fs::exists(outside + "/secret.txt"));
}

TEST_F(ShellTest, PackageAndActivityCommandsReportLikeAndroid)
{
    Shell shell(phone_, false);
    // A missing file gives INVALID_URI, and a file that is not a zip gives INVALID_APK.
    EXPECT_EQ(run(shell, "pm install -r /data/local/tmp/none.apk"), "Failure [INSTALL_FAILED_INVALID_URI]\n");
    std::ofstream(host("/data/local/tmp/bad.apk")) << "not a zip";
    EXPECT_EQ(run(shell, "pm install -r /data/local/tmp/bad.apk"), "Failure [INSTALL_FAILED_INVALID_APK]\n");
    EXPECT_EQ(run(shell, "pm uninstall com.example.none"), "Failure [DELETE_FAILED_INTERNAL_ERROR]\n");
    EXPECT_EQ(run(shell, "am start -n com.example.none/.Main"),
              "Starting: Intent { cmp=com.example.none/.Main }\nError type 3\n"
              "Error: Activity class {com.example.none/com.example.none.Main} does not exist.\n");
    // Before any start, the focused activity is the phone's home-screen launcher.
    EXPECT_EQ(run(shell, "dumpsys activity activities | grep mFocusedActivity"),
              "  mFocusedActivity: ActivityRecord{4a3f1c08 u0 com.miui.home/com.miui.home.launcher.Launcher t1}\n");
    std::string all = run(shell, "pm list packages");
    EXPECT_NE(all.find("package:com.android.providers.telephony\n"), std::string::npos);
    EXPECT_EQ(run(shell, "pm list packages -3"), "") << "nothing installed by the user yet";
}

TEST_F(ShellTest, UnrootedPhoneHasNoSu)
{
    // rooted is cleared on the loaded phone before the shell is made. su is then an unknown
    // command, and su -c runs nothing as root.
    phone_.rooted = false;
    Shell shell(phone_, true);
    EXPECT_EQ(run(shell, "su"), "/system/bin/sh: su: not found\n");
    EXPECT_EQ(run(shell, "su -c id").find("uid=0"), std::string::npos);
    EXPECT_FALSE(shell.isRoot());
}

}  // namespace
