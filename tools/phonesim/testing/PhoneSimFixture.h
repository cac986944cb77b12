// Test fixture for integration tests that need a phone: a private adb server
// (own port, temporary HOME, no emulator/USB/mDNS scan) and simulated phones
// served by the phonesim program, all stopped in the destructors.
//
//   phonesim::PhoneSimFixture sim;                 // starts the adb server
//   auto& phone = sim.addPhone();                  // small rooted phone, "device"
//   auto r = sim.adb().adb({"-s", phone.serial(), "shell", "id"});
//
// The adb server's variables (ANDROID_ADB_SERVER_PORT, ADB_EMU=0, ADB_USB=0,
// ADB_MDNS=0, HOME) are also set in the calling process, so code that runs
// Resources/adb itself reaches the same server, and so is the forward base
// (PHONE_SALVAGE_FORWARD_BASE): the agent's and scanner's ports reach this
// process on host ports of its own. Several fixtures, suites, a developer's
// own adb server and a demo can therefore run on one computer at once.
//
// Failures to set anything up throw std::runtime_error (a failed test in
// GoogleTest). Programs are found through PS_STAGE_DIR (set by ctest), else
// the build's own stage folder.
#pragma once

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace phonesim {

struct PhoneOptions {
    // Phone content: an existing phone directory (served in place), else a
    // make-demo profile ("samsung-4.4", "generic-6.0", "xiaomi-10",
    // "generic-13"), else the small built-in phone below.
    std::string directory;
    std::string profile;

    bool authorized = true;
    bool rooted = true;
    bool debugging = true;
    bool adbRoot = false;  // adbd runs as root: "adb shell" opens at "#", "id" says uid=0

    // Properties of the small built-in phone.
    std::string androidVersion = "10";
    std::string manufacturer = "Xiaomi";
    std::string model = "Redmi Note 8";
    std::string device = "ginkgo";

    std::string phoneAddress;  // 127.0.0.N; empty: chosen by the simulator
    bool connect = true;       // "adb connect" and wait for device/unauthorized
};

struct CommandResult {
    int exitCode = -1;    // -1 when it did not end in time (it is killed)
    std::string out;      // standard output
    std::string err;      // standard error
    std::string output() const { return out + err; }
};

// Runs a program with arguments, feeding `input` and collecting its output.
CommandResult runCommand(const std::vector<std::string>& argv, const std::string& input = {},
                         int timeoutMs = 30000);

std::string stageDir();
std::string phonesimProgram();
std::string adbProgram();
// A free TCP port on 127.0.0.1 outside adb's emulator range 5555-5585.
int freeTcpPort();

// Host ports for private adb servers: a server port is taken from
// [kAdbServerPorts, +kAdbServerPortCount), and the server on port P forwards
// the phone's ports to kForwardPorts + 4 * (P - kAdbServerPorts) onwards.
// Both ranges lie below the kernel's ephemeral ports, and since only one
// server can listen on P, two live servers never share forward ports.
constexpr int kAdbServerPorts = 12000;
constexpr int kAdbServerPortCount = 4000;
constexpr int kForwardPorts = kAdbServerPorts + kAdbServerPortCount;
int forwardBaseOf(int adbServerPort);
// Makes a fresh temporary folder (mode 0755, so an unprivileged program can
// cross it) and returns its path.
std::string makeTempDir(const std::string& prefix);
void removeTree(const std::string& path);

// The small built-in phone: phone.conf, /sdcard with a few files,
// /data/local/tmp, and protected databases under /data/data (folders 0771,
// files 0660). Returns false with a reason on failure.
bool writeSmallPhone(const std::string& dir, const PhoneOptions& options, std::string* error);

class AdbServer {
public:
    // Makes HOME and starts a server of its own on a free port (another is
    // tried while the one picked turns out taken), then sets the variables.
    AdbServer();
    ~AdbServer();  // kill-server, removes HOME
    AdbServer(const AdbServer&) = delete;
    AdbServer& operator=(const AdbServer&) = delete;

    int port() const { return port_; }
    int forwardBase() const { return forwardBaseOf(port_); }
    const std::string& home() const { return home_; }

    // Runs "adb ARGS..." against this server.
    CommandResult adb(const std::vector<std::string>& args, const std::string& input = {},
                      int timeoutMs = 30000) const;
    void connect(const std::string& serial) const;
    void disconnect(const std::string& serial) const;
    // The serial's state in "adb devices" ("device", "unauthorized",
    // "offline", ...), or "" when it is not listed.
    std::string state(const std::string& serial) const;
    // Polls until the state is reached ("" = not listed); false on timeout.
    bool waitForState(const std::string& serial, const std::string& state, int timeoutMs = 10000) const;
    // Disconnects and connects again until the serial is in `state` (false
    // on timeout). Simulated phones tell this server themselves when they
    // are unplugged, plugged or rebooted; this is for a phone whose link was
    // dropped some other way (adb then keeps it "offline" while it retries).
    bool reattach(const std::string& serial, const std::string& state = "device", int timeoutMs = 15000) const;
    void killServer();
    // Starts the server again on the same port (after killServer); throws
    // when the port went to someone else meanwhile.
    void startServer();

private:
    void startWatchdog();
    // Starts "adb server" on `port` as a child of this process and waits for
    // it to say that it listens. False when it could not (the port is taken).
    bool launch(int port, std::string* why);
    void reapServer(int timeoutMs);

    int port_ = 0;
    pid_t serverPid_ = -1;
    std::string home_;
    int watchdogPipe_ = -1;
    pid_t watchdogPid_ = -1;
};

class SimulatedPhone {
public:
    // Starts "phonesim run" for the phone; does not talk to adb.
    explicit SimulatedPhone(const PhoneOptions& options = {});
    ~SimulatedPhone();  // stops the simulator and removes its own folders
    SimulatedPhone(const SimulatedPhone&) = delete;
    SimulatedPhone& operator=(const SimulatedPhone&) = delete;

    std::string serial() const { return "127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }
    const std::string& address() const { return address_; }   // the phone's own 127.0.0.N
    const std::string& directory() const { return directory_; }
    std::string rootPath() const { return directory_ + "/root"; }
    // Host path of a phone path, e.g. "/sdcard/DCIM" -> <root>/sdcard/DCIM.
    std::string hostPath(const std::string& phonePath) const;
    const PhoneOptions& options() const { return options_; }
    pid_t pid() const { return pid_; }

    // "authorize", "unplug", "plug", "root on", "root off", "debugging on",
    // "debugging off", "reboot", "status". Returns "ok" (or the status) or
    // "error: ...".
    std::string control(const std::string& command) const;
    void stop();

private:
    PhoneOptions options_;
    std::string ownDir_;      // temporary folder made for this phone (removed at the end)
    std::string directory_;
    std::string controlPath_;
    std::string address_;
    int port_ = 0;
    pid_t pid_ = -1;
};

// A private adb server plus any number of simulated phones.
class PhoneSimFixture {
public:
    PhoneSimFixture();
    ~PhoneSimFixture();  // phones first, then the server

    AdbServer& adb() { return *server_; }
    // Starts a phone; with options.connect, runs "adb connect" and waits until
    // it is listed as "device" (or "unauthorized" for an unauthorised phone).
    SimulatedPhone& addPhone(const PhoneOptions& options = {});
    // Runs "adb -s SERIAL shell COMMAND".
    CommandResult shell(const SimulatedPhone& phone, const std::string& command, int timeoutMs = 30000);
    const std::vector<std::unique_ptr<SimulatedPhone>>& phones() const { return phones_; }

private:
    std::unique_ptr<AdbServer> server_;
    std::vector<std::unique_ptr<SimulatedPhone>> phones_;
};

}  // namespace phonesim
