// The simulator driven by the real adb client through a private adb server.
#include "PhoneSimFixture.h"

#include <arpa/inet.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <csignal>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using phonesim::CommandResult;
using phonesim::PhoneOptions;
using phonesim::PhoneSimFixture;
using phonesim::SimulatedPhone;

namespace {

// The package name, and the package/activity component, that the agent tests install and start.
const std::string kAgentPackage = "com.brightvale.service.android";
const std::string kAgentComponent = "com.brightvale.service.android/com.java.service.MainActivity";

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file. A missing file gives an empty string, and the pull checks rely on that
    // when adb made nothing.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::string& data)
{
    std::ofstream(path, std::ios::binary) << data;
}

std::string listenerProgram()
{
    // The listener built with the tests. It serves both as the agent inside service.apk and as a
    // program pushed to the phone.
    return phonesim::stageDir() + "/tests/phonesim-test-listener";
}

// Sends one request line to 127.0.0.1:port and returns what comes back
// before the peer goes quiet; "" if nothing listens.
std::string request(int port, const std::string& line, int waitMs = 2000)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // The port and the loopback address are both put in network byte order.
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return "";
    }
    // The line is sent with a trailing newline. MSG_NOSIGNAL turns a peer that already closed into
    // a send error instead of SIGPIPE, and the result of the send is ignored because only the
    // answer is checked.
    std::string out = line + "\n";
    (void)!send(fd, out.data(), out.size(), MSG_NOSIGNAL);
    std::string answer;
    pollfd p{fd, POLLIN, 0};
    // The first wait is the caller's full waitMs. After the first data arrives it drops to 200 ms,
    // so the read ends 200 ms after the peer stops sending, or at once when the peer closes and
    // recv returns 0.
    int wait = waitMs;
    while (poll(&p, 1, wait) > 0) {
        char buffer[4096];
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        answer.append(buffer, size_t(n));
        wait = 200;  // the rest follows quickly
    }
    close(fd);
    return answer;
}

// Retries a request until the answer starts with `prefix` (a listener that
// was just started needs a moment).
std::string requestUntil(int port, const std::string& line, const std::string& prefix, int timeoutMs = 5000)
{
    // Each attempt waits at most 500 ms for an answer, and attempts are 50 ms apart. After
    // timeoutMs the last answer is returned even if it does not match, so callers compare it in
    // full.
    auto start = std::chrono::steady_clock::now();
    std::string answer;
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(timeoutMs)) {
        answer = request(port, line, 500);
        // rfind from position 0 only matches at the start, so this is a starts-with test.
        if (answer.rfind(prefix, 0) == 0)
            return answer;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return answer;
}

// The shipped service.apk whose x86_64 agent is the test listener.
std::string makeServiceApk(const std::string& dir)
{
    fs::create_directories(dir);
    std::string apk = dir + "/service.apk", error;
    // EXPECT rather than ASSERT: a failed build is reported and the path is still returned, so the
    // install that follows fails visibly.
    EXPECT_TRUE(phonesim::serviceApkWithAgent(listenerProgram(), apk, &error)) << error;
    return apk;
}

class PhoneSimAdbTest : public ::testing::Test {
protected:
    // One fixture and one phone serve every TEST_F of this suite. Files, installed packages and
    // the root setting therefore carry over from test to test, and tests that change them put them
    // back.
    static void SetUpTestSuite()
    {
        sim_ = new PhoneSimFixture();
        phone_ = &sim_->addPhone();
        work_ = phonesim::makeTempDir("phonesim-test");
    }
    static void TearDownTestSuite()
    {
        delete sim_;
        sim_ = nullptr;
        phonesim::removeTree(work_);
    }

    CommandResult adb(const std::vector<std::string>& args, const std::string& input = {})
    {
        // Every command is aimed at the suite's phone with -s, because adb refuses to choose when
        // more than one device is listed.
        std::vector<std::string> full{"-s", phone_->serial()};
        full.insert(full.end(), args.begin(), args.end());
        return sim_->adb().adb(full, input);
    }
    // Runs a command through the fixture's shell and keeps only its standard output.
    std::string shell(const std::string& command) { return sim_->shell(*phone_, command).out; }

    static PhoneSimFixture* sim_;
    static SimulatedPhone* phone_;
    static std::string work_;
};

PhoneSimFixture* PhoneSimAdbTest::sim_ = nullptr;
SimulatedPhone* PhoneSimAdbTest::phone_ = nullptr;
std::string PhoneSimAdbTest::work_;

TEST_F(PhoneSimAdbTest, PropertiesAndIdentityAnswerLikeAPtyShell)
{
    struct Case {
        // Each expected answer ends in "\r\n", as a terminal turns "\n" into, and an unknown
        // property gives an empty line. The echo case keeps the spaces inside double quotes, drops
        // the single quotes and collapses the spaces between words to one.
        std::string command, output;
    } cases[] = {
        {"getprop ro.build.version.release", "10\r\n"},
        {"getprop ro.product.manufacturer", "Xiaomi\r\n"},
        {"getprop ro.product.model", "Redmi Note 8\r\n"},
        {"getprop no.such.property", "\r\n"},
        {"echo  \"a  b\"  'c'", "a  b c\r\n"},
        {"frobnicate now", "/system/bin/sh: frobnicate: not found\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shell(c.command), c.output) << c.command;
    // Plain id answers as uid 2000 and never as root, while su -c runs that one command as uid 0.
    EXPECT_NE(shell("id").find("uid=2000(shell)"), std::string::npos);
    EXPECT_EQ(shell("id").find("uid=0(root)"), std::string::npos);
    EXPECT_NE(shell("su -c id").find("uid=0(root)"), std::string::npos);
}

TEST_F(PhoneSimAdbTest, InteractiveShellBecomesRootWithSuAndClosesOnExit)
{
    // What the root-shell runner sends: "su\r\n" with its NUL, then a script
    // with "\r\r\n" line ends and tab-indented lines.
    std::string input = std::string("su\r\n", 5) + "id\r\r\n\t\t\t\t chmod -R 777 /sdcard/Download\r\n" +
                        "exit\r\nexit\r\n";
    // The output must begin with the shell user's prompt, echo the input and show the root prompt
    // after su. It must end with exit code 0 once the second exit closes the stream.
    auto r = adb({"shell"}, input);
    EXPECT_EQ(r.out.rfind("shell@ginkgo:/ $ ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("su\r\n"), std::string::npos) << "input is echoed";
    EXPECT_NE(r.out.find("root@ginkgo:/ # "), std::string::npos);
    EXPECT_NE(r.out.find("uid=0(root)"), std::string::npos);
    EXPECT_EQ(r.exitCode, 0) << "the stream closed when the shell exited";
    // Under root, chmod -R 777 gives the existing notes file read, write and execute for everyone,
    // which fs::perms::all expresses.
    EXPECT_EQ(fs::status(phone_->hostPath("/sdcard/Download/notes.txt")).permissions(), fs::perms::all);

    // The root probe: "adb shell su" shows a root prompt and waits for input.
    auto probe = sim_->adb().adb({"-s", phone_->serial(), "shell", "su"}, "", 3000);
    EXPECT_NE(probe.out.find("#"), std::string::npos) << probe.out;
}

TEST_F(PhoneSimAdbTest, UnrootedPhoneRefusesSu)
{
    // Root is switched back on before any expectation is checked, so a failure here does not leave
    // the shared phone unrooted for later tests.
    ASSERT_EQ(phone_->control("root off"), "ok");
    auto r = adb({"shell"}, std::string("su\r\n", 5) + "id\r\nexit\r\n");
    auto probe = sim_->adb().adb({"-s", phone_->serial(), "shell", "su"}, "", 3000);
    ASSERT_EQ(phone_->control("root on"), "ok");
    EXPECT_NE(r.out.find("/system/bin/sh: su: not found"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("root@"), std::string::npos);
    EXPECT_NE(r.out.find("uid=2000(shell)"), std::string::npos);
    EXPECT_NE(probe.out.find("su: not found"), std::string::npos) << probe.out;
}

TEST_F(PhoneSimAdbTest, ShellUserIsKeptOutOfData)
{
    std::string db = "/data/data/com.android.providers.contacts/databases/contacts2.db";
    // The shell user can neither read the contacts database nor list /data, yet it may write in
    // /data/local/tmp.
    EXPECT_NE(shell("cat " + db).find("Permission denied"), std::string::npos);
    EXPECT_NE(shell("ls /data").find("ls: /data: Permission denied"), std::string::npos);
    EXPECT_NE(shell("echo x > /data/local/tmp/ok.txt && cat /data/local/tmp/ok.txt"), "");
    EXPECT_EQ(readFile(phone_->hostPath("/data/local/tmp/ok.txt")), "x\n");
    // The pull-with-root copy: dd into /data/local/tmp, then chmod.
    shell("su -c dd  if=" + db + " of=/data/local/tmp/copy.db");
    // After the root dd, the copy must match the original byte for byte.
    EXPECT_EQ(readFile(phone_->hostPath("/data/local/tmp/copy.db")), readFile(phone_->hostPath(db)));
}

TEST_F(PhoneSimAdbTest, PushAndPullIncludingPermissionErrors)
{
    std::string local = work_ + "/photo.bin";
    // 300 KiB plus 17 bytes makes 307217 bytes in all, so the file does not end on a block
    // boundary. The bytes follow a pattern derived from each offset rather than all being zero.
    std::string payload(300 * 1024 + 17, '\0');
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = char((i * 7919) >> 3);
    writeFile(local, payload);

    auto push = adb({"push", local, "/sdcard/Pictures/photo.bin"});
    EXPECT_EQ(push.exitCode, 0) << push.output();
    EXPECT_EQ(readFile(phone_->hostPath("/sdcard/Pictures/photo.bin")), payload);

    auto pull = adb({"pull", "/sdcard/Pictures/photo.bin", work_ + "/back.bin"});
    EXPECT_EQ(pull.exitCode, 0) << pull.output();
    EXPECT_EQ(readFile(work_ + "/back.bin"), payload);

    // Sizes at the edges of the sync blocks several of which one message carries.
    for (size_t size : {size_t(0), size_t(64 * 1024), size_t(3 * 64 * 1024), size_t(3 * 64 * 1024 + 1)}) {
        // Each size writes that prefix straight into the phone's folder and pulls it back. The
        // sizes are 0 bytes, exactly 65536, exactly 196608, and 196609, which is one byte past
        // three blocks.
        const std::string part = payload.substr(0, size);
        writeFile(phone_->hostPath("/sdcard/Pictures/part.bin"), part);
        auto pulled = adb({"pull", "/sdcard/Pictures/part.bin", work_ + "/part.bin"});
        EXPECT_EQ(pulled.exitCode, 0) << size << ": " << pulled.output();
        EXPECT_EQ(readFile(work_ + "/part.bin"), part) << size;
    }

    // Writing or reading under another app's data folder fails with adb's own permission wording.
    // A missing remote file is reported by name and leaves no local file behind.
    auto deniedPush = adb({"push", local, "/data/data/com.android.providers.contacts/x.bin"});
    EXPECT_NE(deniedPush.output().find("remote couldn't create file: Permission denied"), std::string::npos)
        << deniedPush.output();
    auto deniedPull = adb({"pull", "/data/data/com.android.providers.contacts/databases/contacts2.db", work_ + "/c.db"});
    EXPECT_NE(deniedPull.output().find("remote open failed: Permission denied"), std::string::npos)
        << deniedPull.output();
    auto missing = adb({"pull", "/sdcard/none.jpg", work_ + "/none.jpg"});
    EXPECT_NE(missing.output().find("remote object '/sdcard/none.jpg' does not exist"), std::string::npos)
        << missing.output();
    EXPECT_FALSE(fs::exists(work_ + "/none.jpg"));
}

// Links in the phone's folder that point out of it must not bring host
// files along: the phone resolves every link inside its own root, as a
// real phone's file system holds nothing of the computer's.
TEST_F(PhoneSimAdbTest, PullNeverServesAHostFileThroughALink)
{
    // The process id makes the secret text unique to this run, so finding it in a pulled file can
    // only mean it came through a link.
    const std::string secret = "host file " + std::to_string(getpid());
    const std::string outside = work_ + "/outside";
    fs::create_directories(outside);
    writeFile(outside + "/secret.txt", secret);
    const std::string folder = phone_->hostPath("/sdcard/Linked");
    fs::create_directories(folder);
    writeFile(folder + "/photo.jpg", "photo");
    std::string toHostRoot;  // from the folder up to the host's "/"
    // Adding one "../" per slash in the folder's host path climbs from the folder to the host's
    // "/". With the leading slash of outside dropped, the relative links then name the host folder
    // from there.
    for (char c : folder)
        toHostRoot += c == '/' ? "../" : "";
    // relative.txt and folder escape by "..", and absolute.txt by an absolute host path. alias.jpg
    // points at a sibling inside the phone.
    fs::create_symlink(toHostRoot + outside.substr(1) + "/secret.txt", folder + "/relative.txt");
    fs::create_symlink(outside + "/secret.txt", folder + "/absolute.txt");
    fs::create_symlink(toHostRoot + outside.substr(1), folder + "/folder");
    fs::create_symlink("photo.jpg", folder + "/alias.jpg");  // inside the phone: still works

    // The escaping links dangle on the phone, so adb gives up on the folder
    // at the first of them, as it does with a real phone.
    adb({"pull", "/sdcard/Linked", work_ + "/pulled"});
    std::error_code none;  // adb may have made no folder at all
    // This error_code overload yields no entries, instead of throwing, when adb created no folder.
    for (const auto& entry : fs::recursive_directory_iterator(work_ + "/pulled", none)) {
        if (entry.is_regular_file()) {
            // Whatever adb managed to pull, no regular file may hold the secret.
            EXPECT_NE(readFile(entry.path().string()), secret) << entry.path();
        }
    }
    const std::string local = work_ + "/one";
    // A failed pull leaves no local file, and readFile then returns "". So each single pull passes
    // whether adb fails or fetches something other than the secret.
    for (const char* name : {"relative.txt", "absolute.txt", "folder/secret.txt"}) {
        adb({"pull", std::string("/sdcard/Linked/") + name, local});
        EXPECT_NE(readFile(local), secret) << name;
        fs::remove(local);
    }
    auto alias = adb({"pull", "/sdcard/Linked/alias.jpg", local});
    EXPECT_EQ(readFile(local), "photo") << alias.output();
    fs::remove(local);
    // The phone's own cat must not reveal the host file either.
    EXPECT_EQ(shell("cat /sdcard/Linked/relative.txt").find(secret), std::string::npos);
    // The links are removed so that later tests on the shared phone see /sdcard without them.
    fs::remove_all(folder);
}

TEST_F(PhoneSimAdbTest, InstallStartForwardStopAndUninstallTheAgent)
{
    std::string apk = makeServiceApk(work_ + "/apk");
    // install -r replaces any earlier copy, so the test holds whether or not another test
    // installed the agent first.
    auto install = adb({"install", "-r", apk});
    EXPECT_NE(install.out.find("Success\r\n"), std::string::npos) << install.output();
    // -3 lists third-party packages, where the agent must appear. -s lists system packages, which
    // hold the contacts provider but not the agent. The leading space on those commands must be
    // skipped by the shell.
    EXPECT_NE(shell("pm list packages -3").find("package:" + kAgentPackage + "\r\n"), std::string::npos);
    EXPECT_EQ(shell(" pm list packages -s").find(kAgentPackage), std::string::npos);
    EXPECT_NE(shell(" pm list packages -s").find("package:com.android.providers.contacts\r\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(phone_->hostPath("/data/local/tmp/service.apk"))) << "push install cleans up";

    auto start = shell("am start -n " + kAgentComponent + "  -a android.intent.action.MAIN -c "
                       "android.intent.category.LAUNCHER");
    // am prints the component it starts, and dumpsys then shows that component as the focused
    // activity for user 0.
    EXPECT_NE(start.find("Starting: Intent { cmp=" + kAgentComponent + " }"), std::string::npos) << start;
    std::string top = shell("dumpsys activity activities | grep mFocusedActivity");
    EXPECT_NE(top.find(" u0 " + kAgentComponent + " "), std::string::npos) << top;

    // The agent listens on the phone's own address, so the host's forward
    // (here to the fixture's own host port) does not collide with it.
    int hostPort = sim_->adb().forwardBase();
    // Port 10240 on the phone is forwarded to the fixture's host port.
    auto forward = adb({"forward", "tcp:" + std::to_string(hostPort), "tcp:10240"});
    ASSERT_EQ(forward.exitCode, 0) << forward.output();
    // The reply carries the phone's address and port 10240, which is the address the agent is
    // expected to listen on.
    EXPECT_EQ(requestUntil(hostPort, "PING", "PONG"), "PONG " + phone_->address() + " 10240\n");

    shell("am force-stop  " + kAgentPackage);
    EXPECT_EQ(shell("dumpsys activity activities | grep mFocusedActivity").find(kAgentPackage), std::string::npos);
    // After force-stop the agent is no longer focused, and nothing answers through the forward
    // within 500 ms.
    EXPECT_EQ(request(hostPort, "PING", 500), "") << "the agent is gone";
    // Removing the forward frees the fixture's host port for later tests.
    adb({"forward", "--remove", "tcp:" + std::to_string(hostPort)});

    // Starting an unknown class names the class expanded from ".Main" against its package.
    auto missing = shell("am start -n com.example.none/.Main");
    EXPECT_NE(missing.find("Error: Activity class {com.example.none/com.example.none.Main} does not exist."),
              std::string::npos)
        << missing;

    auto uninstall = adb({"uninstall", kAgentPackage});
    EXPECT_NE(uninstall.out.find("Success"), std::string::npos) << uninstall.output();
    EXPECT_EQ(shell("pm list packages -3").find(kAgentPackage), std::string::npos);
}

// What Android's package manager refuses, the simulator refuses too, and
// nothing of the package is left installed.
TEST_F(PhoneSimAdbTest, InstallRefusesUnsignedBrokenAndForeignProcessorPackages)
{
    std::string dir = work_ + "/refused";
    fs::create_directories(dir);
    // Each case deletes entries from a copy of this good package and expects the matching failure
    // code.
    std::string good = makeServiceApk(dir);
    struct Case {
        const char* name;
        std::vector<std::string> zipDelete;  // entries removed from the good package
        const char* failure;
    };
    const Case cases[] = {
        {"unsigned", {"META-INF/*"}, "INSTALL_PARSE_FAILED_NO_CERTIFICATES"},
        {"no manifest", {"AndroidManifest.xml"}, "INSTALL_FAILED_INVALID_APK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string apk = dir + "/case.apk";
        // A fresh copy is made each round, so one case's deletion does not carry into the next.
        fs::copy_file(good, apk, fs::copy_options::overwrite_existing);
        std::vector<std::string> argv{"zip", "-q", "-d", apk};
        argv.insert(argv.end(), c.zipDelete.begin(), c.zipDelete.end());
        ASSERT_EQ(phonesim::runCommand(argv).exitCode, 0);
        auto install = adb({"install", "-r", apk});
        EXPECT_NE(install.output().find(std::string("Failure [") + c.failure + "]"), std::string::npos)
            << install.output();
        EXPECT_EQ(shell("pm list packages -3").find(kAgentPackage), std::string::npos);
    }
    // ARM code only, on an x86_64 phone.
    std::string arm = dir + "/arm.apk";
    // The shipped package, not the rebuilt one, is used here, with its x86_64 libraries removed so
    // only code for other processors is left.
    fs::copy_file(phonesim::serviceApk(), arm, fs::copy_options::overwrite_existing);
    ASSERT_EQ(phonesim::runCommand({"zip", "-q", "-d", arm, "lib/x86_64/*"}).exitCode, 0);
    auto install = adb({"install", "-r", arm});
    EXPECT_NE(install.output().find("Failure [INSTALL_FAILED_NO_MATCHING_ABIS]"), std::string::npos)
        << install.output();
    // Not a zip at all.
    writeFile(dir + "/text.apk", "PK but not really");
    // The file's content is not a zip archive at all.
    install = adb({"install", "-r", dir + "/text.apk"});
    EXPECT_NE(install.output().find("Failure [INSTALL_FAILED_INVALID_APK]"), std::string::npos) << install.output();
    // None of the refused installs left the package listed.
    EXPECT_EQ(shell("pm list packages -3").find(kAgentPackage), std::string::npos);
}

TEST_F(PhoneSimAdbTest, AgentReadsOnlyWhatTheFileModesAllow)
{
    // Without root the simulator cannot switch to nobody, so file modes would not restrict the
    // agent and the first READ could succeed.
    if (geteuid() != 0)
        GTEST_SKIP() << "modes are enforced by the system only when the simulator can drop to nobody";
    std::string db = "/data/data/com.android.providers.telephony/databases/mmssms.db";
    adb({"install", "-r", makeServiceApk(work_ + "/apk2")});
    shell("am start -n " + kAgentComponent);
    // A free port is picked for this test's forward.
    int hostPort = phonesim::freeTcpPort();
    adb({"forward", "tcp:" + std::to_string(hostPort), "tcp:10240"});
    requestUntil(hostPort, "PING", "PONG");
    // The agent is refused while the telephony folder keeps its modes. It can read once a root
    // shell opens that folder with chmod -R 777.
    EXPECT_EQ(request(hostPort, "READ " + db).rfind("ERR", 0), 0u);
    adb({"shell"}, std::string("su\r\n", 5) + "chmod -R 777 /data/data/com.android.providers.telephony\r\nexit\r\nexit\r\n");
    EXPECT_EQ(request(hostPort, "READ " + db).rfind("OK ", 0), 0u);
    // Stopping the agent and removing the forward leave the shared phone as it was before.
    shell("am force-stop  " + kAgentPackage);
    adb({"forward", "--remove", "tcp:" + std::to_string(hostPort)});
}

TEST_F(PhoneSimAdbTest, PushedScannerStartsInTheBackgroundFromARootShell)
{
    // The listener is pushed under the name TestDisk and made executable from a root shell before
    // it is run.
    auto push = adb({"push", listenerProgram(), "/data/local/tmp/TestDisk"});
    ASSERT_EQ(push.exitCode, 0) << push.output();
    adb({"shell"}, std::string("su\r\n", 5) + "chmod 777 /data/local/tmp/TestDisk\r\r\nexit\r\nexit\r\n");
    // The script removes a folder that does not exist, which yields an rm error. It then starts
    // the program in the background and exits both shells.
    auto r = adb({"shell"}, std::string("su\r\n", 5) +
                                "cd /data/local/tmp\r\r\nrm -r sv_recover.1\r\r\n./TestDisk&\r\r\nexit\r\nexit\r\n");
    EXPECT_NE(r.out.find("rm: sv_recover.1: No such file or directory"), std::string::npos) << r.out;
    int hostPort = phonesim::freeTcpPort();
    adb({"forward", "tcp:" + std::to_string(hostPort), "tcp:10240"});
    EXPECT_EQ(requestUntil(hostPort, "PING", "PONG"), "PONG " + phone_->address() + " 10240\n");
    // The scanner got the phone root: it reads phone paths under it.
    EXPECT_EQ(request(hostPort, "READ /sdcard/Download/notes.txt"), "OK 19\nshopping list\nmilk\n");
    adb({"forward", "--remove", "tcp:" + std::to_string(hostPort)});
    // A reboot ends the phone's programs and the phone comes back.
    adb({"reboot"});
    // The serial first drops out of adb's list (state "") and then comes back as device.
    // Afterwards the pushed program is not running again.
    EXPECT_TRUE(sim_->adb().waitForState(phone_->serial(), "", 5000));
    EXPECT_TRUE(sim_->adb().waitForState(phone_->serial(), "device", 10000));
    EXPECT_EQ(request(hostPort, "PING", 300), "");
}

TEST_F(PhoneSimAdbTest, PhoneIsFoundAgainAfterServerRestart)
{
    // The new server does not know the phone until connect is run again. After that the shell must
    // work.
    sim_->adb().killServer();
    sim_->adb().startServer();
    EXPECT_EQ(sim_->adb().state(phone_->serial()), "") << "a new server knows no network phone";
    sim_->adb().connect(phone_->serial());
    EXPECT_TRUE(sim_->adb().waitForState(phone_->serial(), "device"));
    EXPECT_EQ(shell("getprop ro.product.model"), "Redmi Note 8\r\n");
}

TEST(PhoneSimPhones, UnauthorizedPhoneBecomesDeviceAfterAuthorize)
{
    PhoneSimFixture sim;
    PhoneOptions options;
    // The phone starts unauthorized, and adb refuses the shell with an error naming that state.
    // This lasts until the phone's control channel authorizes it.
    options.authorized = false;
    auto& phone = sim.addPhone(options);
    EXPECT_EQ(sim.adb().state(phone.serial()), "unauthorized");
    auto refused = sim.shell(phone, "id");
    EXPECT_NE(refused.err.find("unauthorized"), std::string::npos) << refused.output();
    ASSERT_EQ(phone.control("authorize"), "ok");
    EXPECT_TRUE(sim.adb().waitForState(phone.serial(), "device"));
    EXPECT_NE(sim.shell(phone, "id").out.find("uid=2000(shell)"), std::string::npos);
}

TEST(PhoneSimPhones, UnplugRemovesThePhoneAndPlugBringsItBack)
{
    PhoneSimFixture sim;
    auto& phone = sim.addPhone();
    // Like a USB phone, it leaves adb's listing at once and comes back at once
    // (the simulator tells the private adb server).
    ASSERT_EQ(phone.control("unplug"), "ok");
    // There is no wait here: the state must already be gone right after unplug, and a shell must
    // then fail.
    EXPECT_EQ(sim.adb().state(phone.serial()), "");
    EXPECT_NE(sim.shell(phone, "id").exitCode, 0);
    ASSERT_EQ(phone.control("plug"), "ok");
    EXPECT_TRUE(sim.adb().waitForState(phone.serial(), "device", 5000));
    EXPECT_EQ(sim.shell(phone, "getprop ro.product.model").out, "Redmi Note 8\r\n");

    // With USB debugging off the phone is plugged in but adb cannot see it.
    ASSERT_EQ(phone.control("debugging off"), "ok");
    // With debugging off the phone stays invisible even after plug. It comes back only when
    // debugging is switched on.
    EXPECT_EQ(sim.adb().state(phone.serial()), "");
    ASSERT_EQ(phone.control("plug"), "ok");
    EXPECT_EQ(sim.adb().state(phone.serial()), "");
    ASSERT_EQ(phone.control("debugging on"), "ok");
    EXPECT_TRUE(sim.adb().waitForState(phone.serial(), "device", 5000));

}

TEST(PhoneSimPhones, TwoPhonesAtOnceEachWithItsOwnAddress)
{
    PhoneSimFixture sim;
    // A second phone with other properties and no root is added next to a default one.
    PhoneOptions samsung;
    samsung.androidVersion = "4.4.2";
    samsung.manufacturer = "samsung";
    samsung.model = "GT-I9505";
    samsung.device = "jflte";
    samsung.rooted = false;
    auto& first = sim.addPhone();
    auto& second = sim.addPhone(samsung);
    // Each phone has its own address and answers with its own model.
    EXPECT_NE(first.address(), second.address());
    EXPECT_EQ(sim.shell(first, "getprop ro.product.model").out, "Redmi Note 8\r\n");
    EXPECT_EQ(sim.shell(second, "getprop ro.product.model").out, "GT-I9505\r\n");
    auto devices = sim.adb().adb({"devices"}).out;
    // adb devices prints each serial, a tab and the state.
    EXPECT_NE(devices.find(first.serial() + "\tdevice"), std::string::npos) << devices;
    EXPECT_NE(devices.find(second.serial() + "\tdevice"), std::string::npos) << devices;
    // Without -s adb refuses to choose.
    EXPECT_NE(sim.adb().adb({"shell", "id"}).err.find("more than one device"), std::string::npos);
}

}  // namespace

namespace {

TEST(PhoneSimPhones, PhoneWithRootAdbdOpensAtRootPrompt)
{
    PhoneSimFixture sim;
    PhoneOptions options;
    // Here adbd runs as root: the shell starts as uid 0 with the root prompt, and /data can be
    // pulled without su.
    options.adbRoot = true;
    auto& phone = sim.addPhone(options);
    EXPECT_NE(sim.shell(phone, "id").out.find("uid=0(root) gid=0(root)"), std::string::npos);
    auto r = sim.adb().adb({"-s", phone.serial(), "shell"}, "exit\r\n");
    EXPECT_EQ(r.out.rfind("root@ginkgo:/ # ", 0), 0u) << r.out;
    std::string work = phonesim::makeTempDir("phonesim-test");
    auto pull = sim.adb().adb({"-s", phone.serial(), "pull",
                               "/data/data/com.android.providers.contacts/databases/contacts2.db", work + "/c.db"});
    EXPECT_EQ(pull.exitCode, 0) << pull.output();
    phonesim::removeTree(work);
}

}  // namespace

namespace {

TEST(PhoneSimPhones, DemoPhoneDatabaseComesOutThroughTheRootCopy)
{
    PhoneSimFixture sim;
    PhoneOptions options;
    options.profile = "xiaomi-10";
    SimulatedPhone* phone = nullptr;
    // addPhone throws when the phone cannot be made. Only the demo generator's failure skips the
    // test; any other error is rethrown.
    try {
        phone = &sim.addPhone(options);
    } catch (const std::runtime_error& e) {
        if (std::string(e.what()).find("make-demo failed") != std::string::npos)
            GTEST_SKIP() << "the demo generator cannot make this profile yet: " << e.what();
        throw;
    }
    EXPECT_EQ(sim.shell(*phone, "getprop ro.product.manufacturer").out, "Xiaomi\r\n");
    const std::string db = "/data/data/com.android.providers.contacts/databases/contacts2.db";
    // The steps of a pull with root rights: copy in a root shell, open it up, pull, remove.
    auto r = sim.adb().adb({"-s", phone->serial(), "shell"},
                           std::string("su\r\n", 5) + "dd  if=" + db + " of=/data/local/tmp/4711\r\n" +
                               "chmod 777 /data/local/tmp/4711\r\nexit\r\nexit\r\n");
    // dd reports "records in" when it has copied. The pulled file must equal the database on the
    // host and start with SQLite's file header.
    EXPECT_NE(r.out.find("records in"), std::string::npos) << r.out;
    std::string work = phonesim::makeTempDir("phonesim-test");
    auto pull = sim.adb().adb({"-s", phone->serial(), "pull", "/data/local/tmp/4711", work + "/contacts2.db"});
    EXPECT_EQ(pull.exitCode, 0) << pull.output();
    EXPECT_EQ(readFile(work + "/contacts2.db"), readFile(phone->hostPath(db)));
    EXPECT_EQ(readFile(work + "/contacts2.db").rfind("SQLite format 3", 0), 0u);
    phonesim::removeTree(work);
}

}  // namespace

namespace {

// Connects straight to the phone's own address (no adb forward involved).
bool phoneListens(const std::string& address, int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, address.c_str(), &addr.sin_addr);
    // The result is only whether the connection was accepted, and the socket is closed at once.
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    // Checks every 20 ms, which is 250 times for a 5000 ms limit. One more check after the limit
    // lets a condition met in the last interval still count.
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

TEST(PhoneSimPhones, PhoneProgramsEndWhenTheSimulatorIsKilled)
{
    PhoneSimFixture sim;
    auto& phone = sim.addPhone();
    std::string work = phonesim::makeTempDir("phonesim-test");
    // Same as the fixture's helper: -s and the serial go before each command.
    auto adb = [&](const std::vector<std::string>& args, const std::string& input = {}) {
        std::vector<std::string> full{"-s", phone.serial()};
        full.insert(full.end(), args.begin(), args.end());
        return sim.adb().adb(full, input);
    };
    // The agent (started as an app) on 10240, a pushed scanner on 10242.
    adb({"install", "-r", makeServiceApk(work + "/apk")});
    sim.shell(phone, "am start -n " + kAgentComponent);
    adb({"push", listenerProgram(), "/data/local/tmp/TestDisk"});
    // The root shell starts a second copy on port 10242, so two programs run on the phone at once,
    // one as an app and one from the shell.
    adb({"shell"}, std::string("su\r\n", 5) +
                       "chmod 777 /data/local/tmp/TestDisk\r\ncd /data/local/tmp\r\n"
                       "./TestDisk --control-port 10242&\r\nexit\r\nexit\r\n");
    EXPECT_TRUE(waitUntil([&] { return phoneListens(phone.address(), 10240); }, 5000));
    EXPECT_TRUE(waitUntil([&] { return phoneListens(phone.address(), 10242); }, 5000));

    // SIGKILL cannot be caught, so the simulator gets no chance to stop its programs. Both ports
    // must still stop answering within 5 s.
    kill(phone.pid(), SIGKILL);
    EXPECT_TRUE(waitUntil([&] { return !phoneListens(phone.address(), 10240); }, 5000)) << "agent survived";
    EXPECT_TRUE(waitUntil([&] { return !phoneListens(phone.address(), 10242); }, 5000)) << "scanner survived";
    phonesim::removeTree(work);
}

}  // namespace
