// System commands of the phone's shell: getprop, id, su, exit, echo, pm,
// am, dumpsys, reboot and shutdown, sleep.
#include "Shell.h"

#include "Phone.h"
#include "PhonePaths.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace phonesim {

// With a key it prints just that property's value; without one it prints every property as "[key]:
// [value]".
int Shell::cmdGetprop(const Args& a, Io& io)
{
    if (a.size() > 1) {
        io.out(phone_.property(a[1]) + "\n");
        return 0;
    }
    for (const auto& [key, value] : phone_.properties())
        io.out("[" + key + "]: [" + value + "]\n");
    return 0;
}

// The output is fixed text chosen only by isRoot().
int Shell::cmdId(const Args&, Io& io)
{
    if (isRoot())
        io.out("uid=0(root) gid=0(root) groups=0(root) context=u:r:su:s0\n");
    else
        io.out("uid=2000(shell) gid=2000(shell) groups=1003(graphics),1004(input),1007(log),1011(adb),"
               "1015(sdcard_rw),1028(sdcard_r),3001(net_bt_admin),3002(net_bt),3003(inet),"
               "3006(net_bw_stats) context=u:r:shell:s0\n");
    return 0;
}

int Shell::cmdSu(const Args& a, Io& io)
{
    // An unrooted phone reports su as missing with status 127, as a shell does for an unknown
    // command.
    if (!phone_.rooted) {
        io.err(std::string(kShellName) + ": su: not found\n");
        return 127;
    }
    // "su -c CMD", "su 0 CMD", "su root CMD" run one command as root.
    size_t i = 1;
    // An optional "0" or "root" and then an optional "-c" are skipped; the remaining arguments are
    // rejoined with single spaces into one line, so their original quoting is lost.
    if (i < a.size() && (a[i] == "0" || a[i] == "root"))
        ++i;
    if (i < a.size() && a[i] == "-c")
        ++i;
    if (i < a.size()) {
        std::string line;
        for (; i < a.size(); ++i)
            line += (line.empty() ? "" : " ") + a[i];
        // A root level with the current directory is pushed for the duration of the command and
        // popped afterwards; finished_ is reset so the outer shell keeps running.
        levels_.push_back({true, levels_.back().cwd});
        int status = runLine(line, io.out);
        if (!finished_ && levels_.size() > 1)
            levels_.pop_back();
        finished_ = false;
        return status;
    }
    // Without a command, su only pushes a root level, which stays until exit.
    levels_.push_back({true, levels_.back().cwd});
    return 0;
}

int Shell::cmdExit(const Args&, Io&)
{
    // exit first drops a su level; only at the base level does it mark the shell finished.
    if (levels_.size() > 1)
        levels_.pop_back();
    else
        finished_ = true;
    return 0;
}

int Shell::cmdEcho(const Args& a, Io& io)
{
    size_t i = 1;
    bool newline = true;
    // Only a first "-n" suppresses the newline; arguments are joined with single spaces and no
    // escapes are interpreted.
    if (i < a.size() && a[i] == "-n") {
        newline = false;
        ++i;
    }
    std::string text;
    for (; i < a.size(); ++i)
        text += (text.empty() ? "" : " ") + a[i];
    io.out(text + (newline ? "\n" : ""));
    return 0;
}

int Shell::cmdPm(const Args& a, Io& io)
{
    std::string verb = a.size() > 1 ? a[1] : "";
    // Only versions 1 through 4 count as old; a version of 0 does not.
    bool oldAndroid = phone_.androidVersion() > 0 && phone_.androidVersion() < 5;
    if (verb == "list" && a.size() > 2 && a[2] == "packages") {
        bool userOnly = false, systemOnly = false, withPath = false;
        std::string filter;
        // Options may come in any order; the last non-option argument becomes the filter, matched
        // as a substring.
        for (size_t i = 3; i < a.size(); ++i) {
            if (a[i] == "-3") userOnly = true;
            else if (a[i] == "-s") systemOnly = true;
            else if (a[i] == "-f") withPath = true;
            else if (a[i][0] != '-') filter = a[i];
        }
        std::vector<std::string> names;
        // -3 skips system packages and -s skips user packages, so giving both lists nothing.
        if (!userOnly)
            names = phone_.systemPackages();
        if (!systemOnly)
            for (const auto& name : phone_.userPackages())
                names.push_back(name);
        for (const auto& name : names) {
            if (!filter.empty() && name.find(filter) == std::string::npos)
                continue;
            // With -f each line carries a path built from the name, such as
            // "package:/data/app/foo-1/base.apk=foo" for package foo.
            io.out("package:" + (withPath ? "/data/app/" + name + "-1/base.apk=" : std::string()) + name + "\n");
        }
        return 0;
    }
    if (verb == "install") {
        bool replace = false;
        std::string file;
        for (size_t i = 2; i < a.size(); ++i) {
            if (a[i] == "-r") replace = true;
            else if (a[i][0] != '-') file = a[i];
        }
        if (file.empty()) {
            io.err("Error: no package specified\n");
            return 1;
        }
        // The file name is resolved to a phone path, and its host counterpart is used both for the
        // readability check and for the install.
        std::string phonePath = resolve(file);
        if (oldAndroid)
            io.out("\tpkg: " + file + "\n");
        std::string failure;
        // An unreadable file fails before installPackage is called; otherwise an empty failure
        // string means success.
        if (access(host(phonePath).c_str(), R_OK) != 0)
            failure = "INSTALL_FAILED_INVALID_URI";
        else
            failure = phone_.installPackage(host(phonePath), replace || phone_.androidVersion() >= 7);
        if (failure.empty()) {
            io.out("Success\n");
            return 0;
        }
        io.out("Failure [" + failure + "]\n");
        return 1;
    }
    if (verb == "uninstall") {
        // The last argument is taken as the package, so any options before it are ignored; "pm
        // uninstall" alone fails.
        std::string name = a.size() > 2 ? a.back() : "";
        if (!name.empty() && phone_.uninstallPackage(name)) {
            io.out("Success\n");
            return 0;
        }
        io.out("Failure [DELETE_FAILED_INTERNAL_ERROR]\n");
        return 1;
    }
    if (verb == "path" && a.size() > 2) {
        auto users = phone_.userPackages();
        auto system = phone_.systemPackages();
        // Only a known package gets a path; an unknown one prints nothing and returns 1.
        if (std::count(users.begin(), users.end(), a[2]) || std::count(system.begin(), system.end(), a[2])) {
            io.out("package:/data/app/" + a[2] + "-1/base.apk\n");
            return 0;
        }
        return 1;
    }
    io.err("Error: unknown command '" + verb + "'\n");
    return 1;
}

int Shell::cmdAm(const Args& a, Io& io)
{
    std::string verb = a.size() > 1 ? a[1] : "";
    if (verb == "force-stop") {
        // force-stop acts on the last argument and always returns 0.
        if (a.size() > 2)
            phone_.forceStop(a.back());
        return 0;
    }
    if (verb != "start") {
        io.err("Error: unknown command '" + verb + "'\n");
        return 1;
    }
    std::string component;
    // The value after the last "-n" wins; a "-n" in the final position has no value and is
    // ignored.
    for (size_t i = 2; i + 1 < a.size(); ++i)
        if (a[i] == "-n")
            component = a[i + 1];
    if (component.empty()) {
        io.err("Error: Intent does not match any activities: Intent { }\n");
        return 1;
    }
    io.out("Starting: Intent { cmp=" + component + " }\n");
    // A component without '/' gives an empty activity; a leading '.' is expanded with the package,
    // so "com.x/.Main" becomes activity "com.x.Main".
    size_t slash = component.find('/');
    std::string package = component.substr(0, slash);
    std::string activity = slash == std::string::npos ? "" : component.substr(slash + 1);
    if (!activity.empty() && activity[0] == '.')
        activity = package + activity;
    // Each StartResult maps to a status; the trailing return 1 covers a value outside the enum.
    switch (phone_.startActivity(package, activity)) {
    case Phone::StartResult::Started:
        return 0;
    case Phone::StartResult::AlreadyRunning:
        io.out("Warning: Activity not started, its current task has been brought to the front\n");
        return 0;
    case Phone::StartResult::NoActivity:
        io.err("Error type 3\nError: Activity class {" + package + "/" + activity + "} does not exist.\n");
        return 1;
    }
    return 1;
}

int Shell::cmdDumpsys(const Args& a, Io& io)
{
    // Only "dumpsys activity" prints, and only the focused activity name varies; any other service
    // prints nothing and returns 0.
    if (a.size() > 1 && a[1] == "activity") {
        std::string focused = phone_.focusedActivity();
        io.out("ACTIVITY MANAGER ACTIVITIES (dumpsys activity activities)\n"
               "  Stack #0:\n"
               "    Task id #1\n"
               "      * Hist #0: ActivityRecord{4a3f1c08 u0 " + focused + " t1}\n"
               "\n"
               "  mFocusedActivity: ActivityRecord{4a3f1c08 u0 " + focused + " t1}\n"
               "  mFocusedStack=ActivityStack{4a21f9e0 stackId=0, 1 tasks}\n");
    }
    return 0;
}

int Shell::cmdPower(const Args&, Io&, bool shutdown)
{
    // onPowerAction is optional; without a handler, reboot and shutdown succeed silently.
    if (phone_.onPowerAction)
        phone_.onPowerAction(shutdown);
    return 0;
}

int Shell::cmdSleep(const Args& a, Io& io)
{
    double seconds = 0;
    try {
        // std::stod accepts a leading number, so "1.5s" sleeps 1.5 seconds; a missing argument
        // sleeps 0.
        seconds = a.size() > 1 ? std::stod(a[1]) : 0;
    } catch (...) {
        io.err("sleep: invalid number '" + a[1] + "'\n");
        return 1;
    }
    // The wait is capped at 60 seconds, and a negative value returns at once.
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(seconds, 60.0)));
    return 0;
}

}  // namespace phonesim
