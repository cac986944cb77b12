// One simulated phone: its description (phone.conf), its file system root,
// its switches (rooted, authorised, debugging, plugged), its installed
// packages and the programs running on it.
#pragma once

#include "ProcessLauncher.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace phonesim {

struct PackageInfo {
    std::string package;
    std::string activity;  // launchable activity, full class name; may be empty
    std::string program;   // the agent inside the package folder, relative; may be empty
};

// The processor simulated phones have: the simulator runs their programs
// natively. A phone.conf may name another ABI (ro.product.cpu.abi) to see
// how the host reacts; packages then install without a native agent.
inline constexpr const char* kSimulatedAbi = "x86_64";

// Reads "key=value" lines; blank lines and lines starting with '#' are skipped.
std::map<std::string, std::string> parseKeyValues(const std::string& text);

class Phone {
public:
    bool load(const std::string& dir, std::string* error);

    const std::string& dir() const { return dir_; }
    const std::string& rootDir() const { return rootDir_; }
    const std::string& stateDir() const { return stateDir_; }
    // Where a phone path is on the host, links resolved inside the root
    // (hostPathWithin); entryHostPath leaves a link at the end as it is.
    std::string hostPath(const std::string& phonePath) const;
    std::string entryHostPath(const std::string& phonePath) const;

    std::string property(const std::string& name) const;
    std::map<std::string, std::string> properties() const { return properties_; }
    std::string deviceName() const;
    std::string banner() const;
    double androidVersion() const;
    std::string storageImage() const;  // host path or empty

    std::string address() const { return address_; }
    void setAddress(const std::string& address) { address_ = address; }

    std::atomic<bool> rooted{true};
    std::atomic<bool> authorized{true};
    std::atomic<bool> debugging{true};
    std::atomic<bool> plugged{true};
    // adbd itself runs as root (userdebug builds, ro.secure=0): shells open
    // as root and file transfers are not limited to the shell user's places.
    std::atomic<bool> adbRoot{false};

    // Packages the user installed (kept in DIR/state/packages/<name>/).
    std::vector<std::string> userPackages() const;
    std::vector<std::string> systemPackages() const;
    std::optional<PackageInfo> installedPackage(const std::string& name) const;
    // Installs an APK: package and launchable activity from its compiled
    // manifest, lib/<abi>/libagent.so extracted for this phone's ABI as
    // Android extracts native libraries. Returns the Android failure code
    // (e.g. "INSTALL_FAILED_INVALID_APK") or empty on success.
    std::string installPackage(const std::string& apkHostPath, bool replace);
    bool uninstallPackage(const std::string& name);

    // Activities and processes.
    enum class StartResult { Started, AlreadyRunning, NoActivity };
    StartResult startActivity(const std::string& package, const std::string& activity);
    void forceStop(const std::string& package);
    std::string focusedActivity() const;  // "package/class"
    pid_t startProgram(const LaunchRequest& request, std::string* error);
    void stopAllPrograms();

    // How long a started agent takes before it listens, as on a phone where
    // its service must start and the user must grant root first
    // (phone.conf "agentdelay=<ms>", or "never" for an agent that never
    // listens). The activity itself starts at once.
    static constexpr int kAgentNeverListens = -1;
    int agentDelayMs() const { return agentDelayMs_; }

    // Called by the shell for reboot and shutdown; set by the server.
    std::function<void(bool shutdown)> onPowerAction;

private:
    std::string dir_, rootDir_, stateDir_, storage_;
    std::map<std::string, std::string> properties_;
    std::string address_ = "127.0.0.2";
    int agentDelayMs_ = 0;

    mutable std::mutex mutex_;
    std::map<std::string, pid_t> runningPackages_;
    std::string focused_;
    ProcessLauncher launcher_;
};

std::string launcherActivity(const Phone& phone);

}  // namespace phonesim
