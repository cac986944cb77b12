/*
 * Simulates a phone's package manager and activity start from a folder holding phone.conf, root/
 * (the phone's file system) and state/packages/<name>/ (one record per installed package). load
 * reads the configuration into properties and switches; installPackage unpacks an APK with unzip,
 * reads its manifest, builds a staging folder and then moves it into place. startActivity sets the
 * focused activity and may start the package's agent program through launcher_, keeping its pid
 * per package. forceStop and stopAllPrograms undo that. runningPackages_ and focused_ are read and
 * changed only while holding mutex_.
 */
#include "Phone.h"

#include "ApkManifest.h"
#include "PhonePaths.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace phonesim {

namespace {

// The simulator's own record of an installed package, in its folder.
const std::string kPackageRecord = "package.conf";
// The one native library the simulator runs, as the agent's activity does.
const std::string kAgentLibrary = "libagent.so";

bool readFile(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

// Allows only letters, digits, dots and underscores and rejects a leading dot, so the name can
// serve directly as a folder name ("..", "a/b" and ".x" are all refused).
bool validPackageName(const std::string& name)
{
    if (name.empty() || name.size() > 200 || name[0] == '.')
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_';
    });
}

// An empty name passes, which lets a package with no launchable activity install.
bool validClassName(const std::string& name)
{
    return name.size() <= 400 && std::all_of(name.begin(), name.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '$';
           });
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

// Programs started as nobody must be able to reach the phone root: every
// folder above it gets the "search" bit for others (nothing else changes).
void makeReachableForOthers(const std::string& folder)
{
    // Walks up from the folder and stops before the file system root. Only directories that lack
    // the others-search bit are changed, and all their other mode bits are kept.
    for (fs::path p = folder; !p.empty() && p != p.root_path(); p = p.parent_path()) {
        struct stat st;
        if (stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && !(st.st_mode & S_IXOTH))
            chmod(p.c_str(), (st.st_mode & 07777) | S_IXOTH);
    }
}

}  // namespace

std::map<std::string, std::string> parseKeyValues(const std::string& text)
{
    std::map<std::string, std::string> values;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        // The split happens at the first '=', so "prop.a=b=c" gives the key "prop.a" and the value
        // "b=c". A later duplicate key overwrites an earlier one.
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

bool Phone::load(const std::string& dir, std::string* error)
{
    std::error_code ec;
    dir_ = fs::absolute(dir, ec).lexically_normal().string();
    while (dir_.size() > 1 && dir_.back() == '/')
        dir_.pop_back();
    rootDir_ = dir_ + "/root";
    stateDir_ = dir_ + "/state";
    std::string text;
    if (!readFile(dir_ + "/phone.conf", text)) {
        if (error)
            *error = "cannot read " + dir_ + "/phone.conf";
        return false;
    }
    if (!fs::is_directory(rootDir_)) {
        if (error)
            *error = "missing phone root " + rootDir_;
        return false;
    }
    auto values = parseKeyValues(text);
    for (const auto& [key, value] : values) {
        // "prop.ro.product.model=X" becomes the property ro.product.model with the value X.
        if (key.rfind("prop.", 0) == 0)
            properties_[key.substr(5)] = value;
    }
    // Only "1" means true. Any other value, such as "yes", gives false, and a missing key gives
    // the fallback.
    auto flag = [&](const char* key, bool fallback) {
        auto it = values.find(key);
        return it == values.end() ? fallback : it->second == "1";
    };
    rooted = flag("rooted", true);
    authorized = flag("authorized", true);
    debugging = flag("debugging", true);
    adbRoot = flag("adbroot", false);
    if (property("ro.product.cpu.abi").empty())
        properties_["ro.product.cpu.abi"] = kSimulatedAbi;
    if (values.count("agentdelay")) {
        const std::string& delay = values["agentdelay"];
        if (delay == "never") {
            agentDelayMs_ = kAgentNeverListens;
        } else {
            char* end = nullptr;
            long ms = std::strtol(delay.c_str(), &end, 10);
            // strtol must consume the whole text: "1500" gives 1500 ms, while "1.5" or "15x" is
            // refused.
            if (delay.empty() || *end != '\0' || ms < 0 || ms > 600000) {
                if (error)
                    *error = "agentdelay must be milliseconds (0-600000) or never: " + delay;
                return false;
            }
            agentDelayMs_ = static_cast<int>(ms);
        }
    }
    if (values.count("storage") && !values["storage"].empty())
        storage_ = dir_ + "/" + values["storage"];
    fs::create_directories(stateDir_ + "/packages", ec);
    // The state folders are opened to everyone so that programs started unprivileged can reach
    // them. The root folder's parents are opened only when running as root, because only then can
    // their modes be changed.
    chmod(stateDir_.c_str(), 0755);
    chmod((stateDir_ + "/packages").c_str(), 0755);
    if (geteuid() == 0)
        makeReachableForOthers(rootDir_);
    return true;
}

std::string Phone::hostPath(const std::string& phonePath) const
{
    // Both helpers normalize the phone path against "/" and resolve it inside rootDir_. They
    // differ only in passing Follow here and Keep below for the last link.
    return hostPathWithin(rootDir_, normalizePhonePath("/", phonePath), LastLink::Follow);
}

std::string Phone::entryHostPath(const std::string& phonePath) const
{
    return hostPathWithin(rootDir_, normalizePhonePath("/", phonePath), LastLink::Keep);
}

std::string Phone::property(const std::string& name) const
{
    auto it = properties_.find(name);
    return it == properties_.end() ? std::string() : it->second;
}

std::string Phone::deviceName() const
{
    std::string device = property("ro.product.device");
    return device.empty() ? "generic" : device;
}

std::string Phone::banner()
    const
{
    // Values may not hold the banner's separators.
    auto clean = [](std::string v) {
        for (char& c : v)
            if (c == ':' || c == ';' || c == '=')
                c = '_';
        return v;
    };
    return "device::ro.product.name=" + clean(property("ro.product.name")) +
           ";ro.product.model=" + clean(property("ro.product.model")) +
           ";ro.product.device=" + clean(property("ro.product.device")) + ";features=";
}

double Phone::androidVersion() const
{
    std::string release = property("ro.build.version.release");
    try {
        // stod reads the leading number: "11" gives 11 and "8.1.0" gives 8.1. An empty or
        // non-numeric release throws and gives 0.
        return std::stod(release);
    } catch (...) {
        return 0;
    }
}

std::string Phone::storageImage() const
{
    return storage_;
}

std::vector<std::string> Phone::systemPackages() const
{
    std::vector<std::string> names = {
        "android",
        "com.android.phone",
        "com.android.providers.contacts",
        "com.android.providers.telephony",
        "com.android.providers.media",
        "com.android.providers.settings",
        "com.android.settings",
        "com.android.systemui",
        "com.android.shell",
    };
    std::string launcher = launcherActivity(*this);
    // Adds the package part of the launcher: "com.android.launcher3/..." gives
    // "com.android.launcher3".
    names.push_back(launcher.substr(0, launcher.find('/')));
    if (property("ro.product.manufacturer") == "samsung")
        names.push_back("com.sec.android.provider.logsprovider");
    // The list is sorted because userPackages looks names up in it with binary_search.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> Phone::userPackages() const
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(stateDir_ + "/packages", ec))
        if (entry.is_directory())
            names.push_back(entry.path().filename().string());
    // Apps whose data is on the phone without having been installed by us
    // (WhatsApp on a demo phone) are user apps too.
    auto system = systemPackages();
    // A missing data/data folder only sets ec, so the loop has nothing to add.
    for (const auto& entry : fs::directory_iterator(rootDir_ + "/data/data", ec)) {
        std::string name = entry.path().filename().string();
        if (entry.is_directory() && !std::binary_search(system.begin(), system.end(), name) &&
            std::find(names.begin(), names.end(), name) == names.end() &&
            name.rfind("com.android.", 0) != 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<PackageInfo> Phone::installedPackage(const std::string& name) const
{
    if (!validPackageName(name))
        return std::nullopt;
    std::string text;
    if (!readFile(stateDir_ + "/packages/" + name + "/" + kPackageRecord, text))
        return std::nullopt;
    auto values = parseKeyValues(text);
    // Keys missing from the record come back as empty strings.
    return PackageInfo{values["package"], values["activity"], values["program"]};
}

// Returns an empty string on success, otherwise an Android install failure code. Nothing in the
// package folder is touched until the manifest, the name and the ABI checks have all passed.
std::string Phone::installPackage(const std::string& apkHostPath, bool replace)
{
    std::string listing;
    if (runAndCapture({"unzip", "-Z1", apkHostPath}, &listing) != 0)
        return "INSTALL_FAILED_INVALID_APK";
    auto entries = lines(listing);
    auto has = [&](const std::string& entry) {
        return std::find(entries.begin(), entries.end(), entry) != entries.end();
    };
    // Android refuses packages without a signature (v1 files are in every
    // APK that also runs before Android 7); the signature itself is not checked.
    bool signedV1 = std::any_of(entries.begin(), entries.end(), [](const std::string& e) {
        return e.rfind("META-INF/", 0) == 0 && (e.ends_with(".RSA") || e.ends_with(".EC") || e.ends_with(".DSA"));
    });
    if (!signedV1)
        return "INSTALL_PARSE_FAILED_NO_CERTIFICATES";
    std::string compiled;
    if (!has("AndroidManifest.xml") ||
        runAndCapture({"unzip", "-p", apkHostPath, "AndroidManifest.xml"}, &compiled) != 0)
        return "INSTALL_FAILED_INVALID_APK";
    std::string why;
    auto manifest = readBinaryManifest(compiled, &why);
    if (!manifest) {
        fprintf(stderr, "phonesim: %s: %s\n", apkHostPath.c_str(), why.c_str());
        return "INSTALL_PARSE_FAILED_MANIFEST_MALFORMED";
    }
    if (!validPackageName(manifest->package) || !validClassName(manifest->launchableActivity))
        return "INSTALL_PARSE_FAILED_BAD_PACKAGE_NAME";

    // Native code: a package with libraries but none for this phone's ABI is
    // refused, as Android does.
    const std::string abi = property("ro.product.cpu.abi");
    bool anyNative = std::any_of(entries.begin(), entries.end(),
                                 [](const std::string& e) { return e.rfind("lib/", 0) == 0; });
    const std::string agentEntry = "lib/" + abi + "/" + kAgentLibrary;
    bool agentHere = has(agentEntry);
    bool nativeAbi = abi == kSimulatedAbi;
    // An APK with no lib/ entries installs on any ABI. With ABI arm64-v8a, an APK whose only
    // libraries are under lib/armeabi-v7a/ is refused.
    if (anyNative && !std::any_of(entries.begin(), entries.end(), [&](const std::string& e) {
            return e.rfind("lib/" + abi + "/", 0) == 0;
        }))
        return "INSTALL_FAILED_NO_MATCHING_ABIS";

    // The agent program is recorded only when the APK holds the agent library for this phone's ABI
    // and that ABI is the simulated one. Otherwise the package installs with no program to run.
    PackageInfo info{manifest->package, manifest->launchableActivity,
                     agentHere && nativeAbi ? "lib/" + abi + "/" + kAgentLibrary : std::string()};
    if (installedPackage(info.package) && !replace)
        return "INSTALL_FAILED_ALREADY_EXISTS";
    // Any running copy is stopped before its folder is replaced.
    forceStop(info.package);

    std::string folder = stateDir_ + "/packages/" + info.package;
    std::string staging = folder + ".new";
    std::error_code ec;
    // A staging folder left by an earlier failed install is cleared first.
    fs::remove_all(staging, ec);
    fs::create_directories(staging, ec);
    if (ec)
        return "INSTALL_FAILED_INSUFFICIENT_STORAGE";
    fs::copy_file(apkHostPath, staging + "/base.apk", ec);
    if (!info.program.empty()) {
        std::string program;
        fs::create_directories(staging + "/lib/" + abi, ec);
        if (ec || runAndCapture({"unzip", "-p", apkHostPath, agentEntry}, &program) != 0) {
            fs::remove_all(staging, ec);
            return "INSTALL_FAILED_INVALID_APK";
        }
        std::string target = staging + "/" + info.program;
        std::ofstream out(target, std::ios::binary);
        out << program;
        out.close();
        chmod((staging + "/lib").c_str(), 0755);
        chmod((staging + "/lib/" + abi).c_str(), 0755);
        chmod(target.c_str(), 0755);
    }
    {
        std::ofstream out(staging + "/" + kPackageRecord, std::ios::binary);
        out << "package=" << info.package << "\nactivity=" << info.activity << "\nprogram=" << info.program
            << "\n";
        if (!out)
            ec = std::make_error_code(std::errc::io_error);
    }
    if (ec) {
        fs::remove_all(staging, ec);
        return "INSTALL_FAILED_INSUFFICIENT_STORAGE";
    }
    chmod(staging.c_str(), 0755);
    // The old folder is deleted just before the rename, so the record read by installedPackage
    // belongs either to the old package or to the complete new one, never to a partly written one.
    fs::remove_all(folder, ec);
    fs::rename(staging, folder, ec);
    if (ec)
        return "INSTALL_FAILED_INTERNAL_ERROR";
    // The app's data folder is created so the package also shows up under data/data, the way an
    // installed app does on the phone.
    fs::create_directories(rootDir_ + "/data/data/" + info.package, ec);
    return {};
}

bool Phone::uninstallPackage(const std::string& name)
{
    // Returns false when the package is not installed or its folder cannot be removed.
    if (!installedPackage(name))
        return false;
    forceStop(name);
    std::error_code ec;
    fs::remove_all(stateDir_ + "/packages/" + name, ec);
    if (ec)
        return false;
    fs::remove_all(rootDir_ + "/data/data/" + name, ec);  // the app's data goes with it
    return true;
}

Phone::StartResult Phone::startActivity(const std::string& package, const std::string& activity)
{
    std::string launcher = launcherActivity(*this);
    auto info = installedPackage(package);
    // The activity must match the one recorded at install. The launcher and Settings are accepted
    // without a record.
    bool known = info && !info->activity.empty() && info->activity == activity;
    bool system = (package + "/" + activity) == launcher ||
                  (package == "com.android.settings" && activity == "com.android.settings.Settings");
    if (!known && !system)
        return StartResult::NoActivity;
    {
        std::lock_guard lock(mutex_);
        focused_ = package + "/" + activity;
        auto it = runningPackages_.find(package);
        // Focus moves even when the process is already running, as bringing an app to the front
        // does.
        if (it != runningPackages_.end() && launcher_.isRunning(it->second))
            return StartResult::AlreadyRunning;
    }
    if (known && !info->program.empty() && agentDelayMs_ != kAgentNeverListens) {
        LaunchRequest request;
        request.program = stateDir_ + "/packages/" + package + "/" + info->program;
        request.args = {"--root", rootDir_, "--address", address_, "--file-port", "10240",
                        "--media-port", "10241"};
        if (agentDelayMs_ > 0) {
            // A shell waits, then becomes the agent: the process runs (and
            // can be force-stopped) from the start, as an Android app does.
            char seconds[32];
            // A delay of 1500 gives "1.500". sh then runs "sleep 1.500; exec "$0" "$@"" with the
            // program as $0 and its arguments as $@.
            std::snprintf(seconds, sizeof seconds, "%d.%03d", agentDelayMs_ / 1000, agentDelayMs_ % 1000);
            request.args.insert(request.args.begin(),
                                {"-c", std::string("sleep ") + seconds + "; exec \"$0\" \"$@\"", request.program});
            request.program = "/bin/sh";
        }
        request.workingDir = "/";
        request.unprivileged = true;
        std::string error;
        pid_t pid = launcher_.launch(request, &error);
        if (pid > 0) {
            std::lock_guard lock(mutex_);
            runningPackages_[package] = pid;
        } else {
            // A failed launch is only logged, and the start is still reported as Started.
            fprintf(stderr, "phonesim: cannot start %s: %s\n", request.program.c_str(), error.c_str());
        }
    }
    return StartResult::Started;
}

void Phone::forceStop(const std::string& package)
{
    pid_t pid = 0;
    {
        std::lock_guard lock(mutex_);
        auto it = runningPackages_.find(package);
        if (it != runningPackages_.end()) {
            pid = it->second;
            runningPackages_.erase(it);
        }
        // Matching on "package/" keeps com.a from clearing the focus of com.ab.
        if (focused_.rfind(package + "/", 0) == 0)
            focused_.clear();
    }
    // launcher_.stop runs outside the lock, with 0 when no pid was recorded.
    launcher_.stop(pid);
}

std::string Phone::focusedActivity() const
{
    std::lock_guard lock(mutex_);
    // With no app focused, the home screen (the launcher activity) counts as focused.
    return focused_.empty() ? launcherActivity(*this) : focused_;
}

pid_t Phone::startProgram(const LaunchRequest& request, std::string* error)
{
    return launcher_.launch(request, error);
}

void Phone::stopAllPrograms()
{
    {
        std::lock_guard lock(mutex_);
        runningPackages_.clear();
        focused_.clear();
    }
    launcher_.stopAll();
}

std::string launcherActivity(const Phone& phone)
{
    std::string maker = phone.property("ro.product.manufacturer");
    // Lowercased so that "Xiaomi" and "xiaomi" pick the same launcher.
    std::transform(maker.begin(), maker.end(), maker.begin(), ::tolower);
    if (maker == "xiaomi")
        return "com.miui.home/com.miui.home.launcher.Launcher";
    if (maker == "samsung")
        return "com.sec.android.app.launcher/com.android.launcher2.Launcher";
    return "com.android.launcher3/com.android.launcher3.Launcher";
}

}  // namespace phonesim
