/*
 * Sets up integration tests against simulated phones: a private adb server run from a temporary
 * HOME, and phonesim processes that serve phone folders on local ports. AdbServer picks a free
 * server port and exports the variables that point adb clients at it, and a watchdog shell stops
 * that server if this process ends. SimulatedPhone builds or reuses a phone folder, starts
 * "phonesim run" and reads its serving line to learn the port and address. PhoneSimFixture creates
 * the server first, then connects each added phone through it. On teardown it disconnects the
 * phones, stops them and then destroys the server.
 */
#include "PhoneSimFixture.h"

#include "devlink/netlink.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sstream>
#include <stdexcept>
#include <linux/close_range.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace phonesim {

namespace {

using Clock = std::chrono::steady_clock;

// A variable that is set but empty counts as unset, so the fallback is returned.
std::string envOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

long long msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Writes in binary mode and throws if the stream failed at any point, including on close. The mode
// is then set with chmod, so the process umask does not decide it.
void writeText(const std::string& path, const std::string& text, mode_t mode)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path);
    chmod(path.c_str(), mode);
}

// create_directories also makes missing parents, but only the last folder gets `mode`; parents it
// created keep the default mode.
void makeDir(const std::string& path, mode_t mode)
{
    fs::create_directories(path);
    chmod(path.c_str(), mode);
}

// A minimal JPEG-looking file for the media folders of the small phone.
std::string tinyJpeg(char tag)
{
    std::string data = "\xFF\xD8\xFF\xE0";
    // The length 16 is given because the literal contains NUL bytes, which the plain string
    // constructor would stop at. With the 4-byte start, 64 tag bytes and 2-byte end, the file is
    // 86 bytes, and the two photos differ only in their tag bytes.
    data += std::string("\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 16);
    data += std::string(64, tag);
    data += "\xFF\xD9";
    return data;
}

// Closes every descriptor from 3 upward in the calling process and keeps stdin, stdout and stderr.
void closeInheritedFiles()
{
    close_range(3, ~0u, 0);
}

}  // namespace

// The pipes are O_CLOEXEC, so after dup2 only fds 0 to 2 survive exec in the child. exitCode stays
// -1 when the timeout is reached, and a signal death gives 128 plus the signal, e.g. SIGKILL (9)
// gives 137.
CommandResult runCommand(const std::vector<std::string>& argv, const std::string& input, int timeoutMs)
{
    CommandResult result;
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
        throw std::runtime_error("pipe failed");
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // Nothing else is inherited: a daemon started by the child (the adb
        // server) must not keep the caller's files, such as a build lock.
        closeInheritedFiles();
        // The child leads its own process group, so kill(-pid) on timeout also reaches anything it
        // started.
        setpgid(0, 0);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // Closing the write end after the input gives the child end of file on stdin. A child that
    // reads stdin would otherwise wait for the timeout.
    if (!input.empty())
        (void)!write(in[1], input.data(), input.size());
    close(in[1]);
    // Non-blocking reads let drain() stop as soon as a pipe is empty. A blocking read would hang
    // while the child is still running.
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    fcntl(err[0], F_SETFL, O_NONBLOCK);
    auto start = Clock::now();
    int status = 0;
    bool exited = false;
    auto drain = [&] {
        char buffer[65536];
        ssize_t n;
        while ((n = read(out[0], buffer, sizeof buffer)) > 0)
            result.out.append(buffer, size_t(n));
        while ((n = read(err[0], buffer, sizeof buffer)) > 0)
            result.err.append(buffer, size_t(n));
    };
    // Each round waits up to 20 ms for output, reads all of it, then checks for exit. Reading
    // before the exit check keeps a chatty child from blocking on a full pipe.
    while (!exited) {
        pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
        poll(fds, 2, 20);
        drain();
        if (waitpid(pid, &status, WNOHANG) == pid)
            exited = true;
        else if (msSince(start) > timeoutMs)
            break;
    }
    if (!exited) {
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    // A daemon started by the child may hold the pipes open: take what is
    // there and stop reading.
    drain();
    close(out[0]);
    close(err[0]);
    // Only a child that was seen to exit sets exitCode. A killed child keeps -1 even though it was
    // reaped.
    if (exited)
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// PS_STAGE_DIR wins when non-empty. Otherwise the compiled-in stage folder is used, or "" if none
// was compiled in.
std::string stageDir()
{
#ifdef PHONESIM_STAGE_DIR
    return envOr("PS_STAGE_DIR", PHONESIM_STAGE_DIR);
#else
    return envOr("PS_STAGE_DIR", "");
#endif
}

std::string phonesimProgram()
{
    return stageDir() + "/bin/phonesim";
}

// Prefers the staged adb if it is executable, otherwise leaves "adb" for execvp/execv to resolve.
std::string adbProgram()
{
    std::string staged = stageDir() + "/Resources/adb";
    if (access(staged.c_str(), X_OK) == 0)
        return staged;
    return "adb";
}

// Binding to port 0 lets the kernel pick a port, which getsockname then reads back. The socket is
// closed before returning, so the port is only known to be free at that moment.
int freeTcpPort()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof addr;
        int port = 0;
        if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0)
            port = ntohs(addr.sin_port);
        if (fd >= 0)
            close(fd);
        // Ports from 5037 through 5585 are rejected and another attempt is made. After 50 rejected
        // or failed attempts it throws.
        if (port > 0 && (port < 5037 || port > 5585))
            return port;
    }
    throw std::runtime_error("no free TCP port");
}

std::string makeTempDir(const std::string& prefix)
{
    std::string pattern = fs::temp_directory_path().string() + "/" + prefix + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("mkdtemp failed: " + std::string(strerror(errno)));
    // mkdtemp creates the folder with mode 0700. Widening it to 0755 lets other users cross it.
    chmod(buffer.data(), 0755);
    return buffer.data();
}

// An empty path is ignored, and removal errors are swallowed into `ec`, so this never throws.
void removeTree(const std::string& path)
{
    if (path.empty())
        return;
    std::error_code ec;
    fs::remove_all(path, ec);
}

bool writeSmallPhone(const std::string& dir, const PhoneOptions& o, std::string* error)
{
    try {
        makeDir(dir, 0755);
        std::ostringstream conf;
        // The serial is "PS" plus the low 24 bits of the folder path's hash in hex, so it has at
        // most six hex digits. The same path always gives the same serial within one build.
        conf << "prop.ro.build.version.release=" << o.androidVersion << "\n"
             << "prop.ro.product.manufacturer=" << o.manufacturer << "\n"
             << "prop.ro.product.model=" << o.model << "\n"
             << "prop.ro.product.name=" << o.device << "\n"
             << "prop.ro.product.device=" << o.device << "\n"
             << "prop.ro.product.brand=" << o.manufacturer << "\n"
             << "prop.ro.serialno=PS" << std::hex << (std::hash<std::string>{}(dir) & 0xffffff) << std::dec << "\n"
             << "rooted=" << (o.rooted ? 1 : 0) << "\n"
             << "authorized=" << (o.authorized ? 1 : 0) << "\n"
             << "debugging=" << (o.debugging ? 1 : 0) << "\n"
             << "adbroot=" << (o.adbRoot ? 1 : 0) << "\n";
        writeText(dir + "/phone.conf", conf.str(), 0644);

        std::string root = dir + "/root";
        makeDir(root, 0755);
        makeDir(root + "/system/bin", 0755);
        makeDir(root + "/sdcard/DCIM/Camera", 0775);
        makeDir(root + "/sdcard/Download", 0775);
        makeDir(root + "/sdcard/Music", 0775);
        writeText(root + "/sdcard/DCIM/Camera/IMG_20240101_120000.jpg", tinyJpeg('a'), 0664);
        writeText(root + "/sdcard/DCIM/Camera/IMG_20240102_090000.jpg", tinyJpeg('b'), 0664);
        writeText(root + "/sdcard/Download/notes.txt", "shopping list\nmilk\n", 0664);

        makeDir(root + "/data", 0771);
        makeDir(root + "/data/local", 0771);
        makeDir(root + "/data/local/tmp", 0771);
        makeDir(root + "/data/data", 0771);

        // Protected databases, as a phone keeps them.
        std::string source = envOr("PS_SOURCE_DIR",
#ifdef PHONESIM_SOURCE_DIR
                                   PHONESIM_SOURCE_DIR
#else
                                   ""
#endif
        );
        struct Db {
            const char* package;
            const char* file;
            const char* sample;
        };
        // The contacts entry names a sample database under the source tree's testdata. The
        // telephony entry has none and always gets the placeholder.
        const Db dbs[] = {
            {"com.android.providers.contacts", "contacts2.db", "contacts2-v1603.db"},
            {"com.android.providers.telephony", "mmssms.db", nullptr},
        };
        for (const auto& db : dbs) {
            std::string folder = root + "/data/data/" + db.package;
            makeDir(folder, 0751);
            makeDir(folder + "/databases", 0771);
            std::string target = folder + "/databases/" + db.file;
            std::string sample = db.sample ? source + "/testdata/android/" + db.sample : "";
            std::error_code ec;
            // Uses the sample only if the source folder is known and the sample exists; copy
            // errors go to `ec`. Otherwise a 512-byte file starting with SQLite's header string
            // and NUL-padded is written.
            if (!sample.empty() && fs::exists(sample, ec))
                fs::copy_file(sample, target, fs::copy_options::overwrite_existing, ec);
            else
                writeText(target, std::string("SQLite format 3") + '\0' + std::string(496, '\0'), 0660);
            // copy_file keeps the sample's permissions, so the mode is set here for both branches.
            chmod(target.c_str(), 0660);
        }
        makeDir(dir + "/state", 0755);
        return true;
    } catch (const std::exception& e) {
        if (error)
            *error = e.what();
        return false;
    }
}

// ---------------------------------------------------------------- adb server

int forwardBaseOf(int adbServerPort)
{
    // Each server port owns four forward ports, e.g. server 12000 forwards from 16000 and server
    // 12001 from 16004.
    return kForwardPorts + 4 * (adbServerPort - kAdbServerPorts);
}

AdbServer::AdbServer()
{
    home_ = makeTempDir("phonesim-adb-home");
    // The variables are set in this process before launch() forks, so the server and later adb
    // clients inherit the isolated HOME and log path and the disabled scans.
    setenv("ADB_EMU", "0", 1);
    setenv("ADB_USB", "0", 1);
    setenv("ADB_MDNS", "0", 1);
    setenv("HOME", home_.c_str(), 1);
    setenv("ANDROID_ADB_LOG_PATH", (home_ + "/adb.log").c_str(), 1);

    // Random ports spread concurrent fixtures over the range. Up to 40 ports are tried, and `why`
    // keeps only the last failure.
    std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> pick(kAdbServerPorts, kAdbServerPorts + kAdbServerPortCount - 1);
    std::string why;
    for (int attempt = 0; attempt < 40 && port_ == 0; ++attempt) {
        int port = pick(random);
        if (launch(port, &why))
            port_ = port;
    }
    // HOME is removed here because the destructor never runs when the constructor throws.
    if (port_ == 0) {
        removeTree(home_);
        throw std::runtime_error("adb server did not start on any port tried: " + why);
    }
    // The port and forward base are exported only after a server answered on that port. Every
    // later adb call then reaches this server.
    setenv("ANDROID_ADB_SERVER_PORT", std::to_string(port_).c_str(), 1);
    setenv(DEVLINK_FORWARD_BASE_ENV, std::to_string(forwardBase()).c_str(), 1);
    startWatchdog();
}

bool AdbServer::launch(int port, std::string* why)
{
    int reply[2];
    if (pipe2(reply, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    // Listening on localhost only keeps the server off other interfaces.
    std::string listen = "tcp:localhost:" + std::to_string(port);
    std::string adb = adbProgram();
    const char* argv[] = {adb.c_str(), "-L", listen.c_str(), "fork-server", "server", "--reply-fd", "3", nullptr};
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        setenv("ANDROID_ADB_SERVER_PORT", std::to_string(port).c_str(), 1);
        // If the pipe's write end already is fd 3, dup2 onto itself would leave O_CLOEXEC set and
        // exec would close it. Clearing the flag keeps it open for --reply-fd.
        if (reply[1] == 3)
            fcntl(3, F_SETFD, 0);
        else
            dup2(reply[1], 3);
        int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, 0);
        dup2(devNull, 1);
        dup2(devNull, 2);
        // Fds 0 to 3 survive; the reply pipe at fd 3 must not be closed with the rest.
        close_range(4, ~0u, 0);
        setsid();  // like the daemon adb would start: no terminal, no test's group
        execv(adb.c_str(), const_cast<char**>(argv));
        _exit(127);
    }
    close(reply[1]);
    // The server writes "OK" once it listens on the port; a server that
    // cannot have the port ends without it. Only then is what answers
    // there known to be this server.
    std::string answer;
    auto start = Clock::now();
    // Reads until a newline, end of file or 20 s. poll's 100 ms wait keeps the loop responsive to
    // the deadline.
    while (answer.find('\n') == std::string::npos && msSince(start) < 20000) {
        pollfd p{reply[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buffer[64];
        ssize_t n = read(reply[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        answer.append(buffer, size_t(n));
    }
    close(reply[0]);
    // Any answer other than exactly "OK\n", including none, counts as failure. The child is then
    // killed and reaped so no stray server is left.
    if (answer == "OK\n") {
        serverPid_ = pid;
        return true;
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    *why = "port " + std::to_string(port) + (answer.empty() ? " taken" : ": " + answer);
    return false;
}

// Polls every 10 ms for the server to exit, then SIGKILLs it after timeoutMs. waitpid returning
// the pid, or -1 for an unknown child, ends the loop.
void AdbServer::reapServer(int timeoutMs)
{
    if (serverPid_ <= 0)
        return;
    auto start = Clock::now();
    while (waitpid(serverPid_, nullptr, WNOHANG) == 0) {
        if (msSince(start) > timeoutMs) {
            kill(serverPid_, SIGKILL);
            waitpid(serverPid_, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    serverPid_ = -1;
}

void AdbServer::startWatchdog()
{
    // The adb server outlives this process if nothing stops it. A small
    // shell waits for this process to end, however it ends (its pipe then
    // reports end of file), and stops the server and removes HOME.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    // `$1` is the adb program and `$2` is HOME, passed as separate arguments so the paths need no
    // quoting in the script. "phonesim-adb-watchdog" fills `$0`.
    std::string script = "read x; \"$1\" kill-server >/dev/null 2>&1; rm -rf -- \"$2\"";
    std::string adb = adbProgram();
    const char* argv[] = {"/bin/sh", "-c", script.c_str(), "phonesim-adb-watchdog", adb.c_str(), home_.c_str(), nullptr};
    pid_t pid = fork();
    // If fork fails, the child branch is skipped and the failure is handled below by closing the
    // write end.
    if (pid == 0) {
        dup2(fds[0], 0);
        int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, 1);
        dup2(devNull, 2);
        closeInheritedFiles();
        setsid();
        execv("/bin/sh", const_cast<char**>(argv));
        _exit(127);
    }
    close(fds[0]);
    // The write end stays open only in this process. O_CLOEXEC keeps it out of programs started
    // later, whose copies would otherwise delay the end of file.
    watchdogPipe_ = pid > 0 ? fds[1] : -1;
    if (pid < 0)
        close(fds[1]);
    watchdogPid_ = pid;
}

AdbServer::~AdbServer()
{
    // The server is stopped and HOME removed first. Closing the pipe then lets the watchdog run
    // its own kill-server and rm against what is already gone, and waiting reaps it.
    killServer();
    removeTree(home_);
    if (watchdogPipe_ >= 0) {
        close(watchdogPipe_);
        waitpid(watchdogPid_, nullptr, 0);
    }
}

CommandResult AdbServer::adb(const std::vector<std::string>& args, const std::string& input, int timeoutMs) const
{
    std::vector<std::string> argv{adbProgram()};
    argv.insert(argv.end(), args.begin(), args.end());
    return runCommand(argv, input, timeoutMs);
}

void AdbServer::startServer()
{
    // waitpid with WNOHANG returns 0 while the child still runs. The launch is skipped so no
    // second server races for the port.
    if (serverPid_ > 0 && waitpid(serverPid_, nullptr, WNOHANG) == 0)
        return;  // still running
    serverPid_ = -1;
    std::string why;
    if (!launch(port_, &why))
        throw std::runtime_error("adb server did not start again: " + why);
}

void AdbServer::killServer()
{
    adb({"kill-server"}, {}, 10000);
    reapServer(5000);
}

void AdbServer::connect(const std::string& serial) const
{
    adb({"connect", serial}, {}, 15000);
}

void AdbServer::disconnect(const std::string& serial) const
{
    adb({"disconnect", serial}, {}, 15000);
}

std::string AdbServer::state(const std::string& serial) const
{
    auto r = adb({"devices"}, {}, 10000);
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        size_t tab = line.find('\t');
        if (tab != std::string::npos && line.substr(0, tab) == serial) {
            std::string state = line.substr(tab + 1);
            while (!state.empty() && (state.back() == '\r' || state.back() == ' '))
                state.pop_back();
            return state;
        }
    }
    return "";
}

bool AdbServer::waitForState(const std::string& serial, const std::string& wanted, int timeoutMs) const
{
    auto start = Clock::now();
    // The state is checked before the deadline, so even a timeout of 0 checks once.
    for (;;) {
        if (state(serial) == wanted)
            return true;
        if (msSince(start) > timeoutMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool AdbServer::reattach(const std::string& serial, const std::string& wanted, int timeoutMs) const
{
    auto start = Clock::now();
    // Each round reconnects and then gives the state 300 ms to appear. The total can therefore run
    // past timeoutMs by one round.
    for (;;) {
        disconnect(serial);
        connect(serial);
        if (waitForState(serial, wanted, 300))
            return true;
        if (msSince(start) > timeoutMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// ------------------------------------------------------------ simulated phone

SimulatedPhone::SimulatedPhone(const PhoneOptions& options) : options_(options)
{
    // The own folder is made even for an existing directory, because it holds the control socket.
    ownDir_ = makeTempDir("phonesim-phone");
    std::string error;
    if (!options.directory.empty()) {
        // The given path is made absolute and normalized, then trailing slashes are dropped, e.g.
        // "phones/a/" under /work becomes "/work/phones/a".
        directory_ = fs::absolute(options.directory).lexically_normal().string();
        while (directory_.size() > 1 && directory_.back() == '/')
            directory_.pop_back();
    } else if (!options.profile.empty()) {
        directory_ = ownDir_ + "/phone";
        auto r = runCommand({phonesimProgram(), "make-demo", directory_, "--profile", options.profile}, {}, 120000);
        if (r.exitCode != 0) {
            removeTree(ownDir_);
            throw std::runtime_error("phonesim make-demo failed: " + r.output());
        }
    } else {
        directory_ = ownDir_ + "/phone";
        if (!writeSmallPhone(directory_, options, &error)) {
            removeTree(ownDir_);
            throw std::runtime_error("cannot write the small phone: " + error);
        }
    }
    controlPath_ = ownDir_ + "/control.sock";

    // Port 0 leaves the choice of port to the simulator, which reports it on its first output
    // line.
    std::vector<std::string> argv{phonesimProgram(), "run", directory_, "--port", "0", "--control", controlPath_};
    if (!options.authorized)
        argv.push_back("--unauthorized");
    if (!options.rooted)
        argv.push_back("--unrooted");
    if (!options.debugging)
        argv.push_back("--debugging-off");
    if (options.adbRoot)
        argv.push_back("--adb-root");
    if (!options.phoneAddress.empty()) {
        argv.push_back("--phone-address");
        argv.push_back(options.phoneAddress);
    }

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        removeTree(ownDir_);
        throw std::runtime_error("pipe failed");
    }
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The parent's pid is taken before fork, so the child can tell whether the test program
    // already ended before PR_SET_PDEATHSIG took effect.
    pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // The simulator ends with the test program, whatever happens to it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(1);
        // Only stdout goes to the pipe; the simulator's stderr stays the test's stderr.
        dup2(out[1], 1);
        closeInheritedFiles();
        execv(args[0], args.data());
        _exit(127);
    }
    close(out[1]);
    if (pid_ < 0) {
        close(out[0]);
        removeTree(ownDir_);
        throw std::runtime_error("fork failed");
    }
    // Wait for "phonesim: serving 127.0.0.1:PORT phone-address A".
    std::string line;
    auto start = Clock::now();
    while (line.find('\n') == std::string::npos && msSince(start) < 15000) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buffer[256];
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        line.append(buffer, size_t(n));
    }
    close(out[0]);
    int port = 0;
    char address[64] = {0};
    // Both the port and the address must parse; %63s leaves room for the terminating NUL in
    // `address`. On failure, stop() kills the already running simulator before the exception.
    if (sscanf(line.c_str(), "phonesim: serving 127.0.0.1:%d phone-address %63s", &port, address) != 2) {
        stop();
        removeTree(ownDir_);
        throw std::runtime_error("phonesim did not start (" + phonesimProgram() + "): " + line);
    }
    port_ = port;
    address_ = address;
}

SimulatedPhone::~SimulatedPhone()
{
    stop();
    removeTree(ownDir_);
}

std::string SimulatedPhone::hostPath(const std::string& phonePath) const
{
    std::string path = phonePath;
    if (path.empty() || path[0] != '/')
        path = "/" + path;
    // relative_path drops the leading slash, so joining extends the root instead of replacing it,
    // e.g. "sdcard/DCIM" gives <directory>/root/sdcard/DCIM.
    return (fs::path(rootPath()) / fs::path(path).relative_path()).lexically_normal().string();
}

std::string SimulatedPhone::control(const std::string& command) const
{
    auto r = runCommand({phonesimProgram(), "control", controlPath_, command}, {}, 15000);
    std::string answer = r.output();
    // The answer joins stdout and stderr, with trailing newlines removed so it can be compared
    // with "ok".
    while (!answer.empty() && answer.back() == '\n')
        answer.pop_back();
    return answer;
}

void SimulatedPhone::stop()
{
    if (pid_ <= 0)
        return;
    // SIGTERM first, then SIGKILL if the simulator is still running after 5 s. Setting pid_ to -1
    // makes later calls, such as the destructor's, do nothing.
    kill(pid_, SIGTERM);
    auto start = Clock::now();
    int status;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (msSince(start) > 5000) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
}

// -------------------------------------------------------------------- fixture

PhoneSimFixture::PhoneSimFixture() : server_(std::make_unique<AdbServer>()) {}

PhoneSimFixture::~PhoneSimFixture()
{
    // Phones are disconnected while the server still runs. Clearing the list stops the simulators
    // before the server is reset.
    for (auto& phone : phones_)
        server_->disconnect(phone->serial());
    phones_.clear();
    server_.reset();
}

SimulatedPhone& PhoneSimFixture::addPhone(const PhoneOptions& options)
{
    // Without options.phoneAddress the simulator picks the phone's address:
    // one that no other phone on the computer holds.
    phones_.push_back(std::make_unique<SimulatedPhone>(options));
    // The phone is stored before connecting, so if waiting below throws, the fixture still stops
    // it later.
    SimulatedPhone& phone = *phones_.back();
    // A phone with debugging off is not connected, since it is not expected to reach either state.
    if (options.connect && options.debugging) {
        server_->connect(phone.serial());
        std::string wanted = options.authorized ? "device" : "unauthorized";
        if (!server_->waitForState(phone.serial(), wanted, 15000))
            throw std::runtime_error("phone " + phone.serial() + " did not become '" + wanted + "' (state '" +
                                     server_->state(phone.serial()) + "')");
    }
    return phone;
}

CommandResult PhoneSimFixture::shell(const SimulatedPhone& phone, const std::string& command, int timeoutMs)
{
    // The command is passed as one argument, so adb hands it to the phone's shell as a single
    // string.
    return server_->adb({"-s", phone.serial(), "shell", command}, {}, timeoutMs);
}

}  // namespace phonesim
