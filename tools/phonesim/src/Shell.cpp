// The shell itself: lines, pipelines, redirections and the dispatch of
// each command to its handler.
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

namespace {

// Opens in binary mode, appending or truncating. On open failure `error` gets errno; a short write
// or a failed close gives EIO. On success `error` is left unchanged.
bool writeFile(const std::string& path, const std::string& data, bool append, int& error)
{
    FILE* f = fopen(path.c_str(), append ? "ab" : "wb");
    if (!f) {
        error = errno;
        return false;
    }
    bool ok = data.empty() || fwrite(data.data(), 1, data.size(), f) == data.size();
    if (fclose(f) != 0)
        ok = false;
    if (!ok)
        error = EIO;
    return ok;
}

}  // namespace

Shell::Shell(Phone& phone, bool interactive) : phone_(phone), interactive_(interactive)
{
    // The first level takes root from the phone's adbRoot at construction and starts in "/".
    // depth() is the number of levels.
    levels_.push_back({phone.adbRoot.load(), "/"});
}

std::string Shell::prompt() const
{
    // For example, "shell@<device>:/sdcard $ " for the shell user, or "root@<device>:/ # " for
    // root.
    return (isRoot() ? "root@" : "shell@") + phone_.deviceName() + ":" + levels_.back().cwd +
           (isRoot() ? " # " : " $ ");
}

std::string Shell::resolve(const std::string& path) const
{
    return normalizePhonePath(levels_.back().cwd, path);
}

std::string Shell::host(const std::string& phonePath) const
{
    return hostPathWithin(phone_.rootDir(), phonePath, LastLink::Follow);
}

std::string Shell::entryHost(const std::string& phonePath) const
{
    return hostPathWithin(phone_.rootDir(), phonePath, LastLink::Keep);
}

bool Shell::denied(const std::string& command, const std::string& shown, const std::string& phonePath,
                   Io& io) const
{
    // Root bypasses every check. For the shell user, only paths that isShellProtected reports are
    // refused.
    if (isRoot() || !isShellProtected(phonePath))
        return false;
    io.err(command + ": " + shown + ": Permission denied\n");
    return true;
}

// Checks protection on the phone path before touching the host, then follows links through host().
// A stat failure gives its errno, a folder gives EISDIR, and a stream that will not open gives
// EACCES. The whole file is read into memory.
bool Shell::readFileAs(const std::string& phonePath, std::string& data, int& error) const
{
    if (!isRoot() && isShellProtected(phonePath)) {
        error = EACCES;
        return false;
    }
    std::string path = host(phonePath);
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        error = errno;
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        error = EISDIR;
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = EACCES;
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    data = s.str();
    return true;
}

int Shell::runLine(const std::string& line, const Emit& emit)
{
    std::vector<ShellPipeline> pipelines;
    std::string error;
    // A line that does not parse prints one error, runs nothing and returns 1.
    if (!parseShellLine(line, pipelines, &error)) {
        emit(std::string(kShellName) + ": " + error + "\n");
        return 1;
    }
    int status = 0;
    // ";" as the starting connector means the first pipeline always runs.
    std::string previous = ";";
    for (const auto& pipeline : pipelines) {
        // Once exit has set finished_, the rest of the line is dropped.
        if (finished_)
            break;
        // "&&" skips when the last status was non-zero and "||" skips when it was zero. A skipped
        // pipeline leaves status unchanged, so in "false && a || b" a is skipped and b runs.
        bool skip = (previous == "&&" && status != 0) || (previous == "||" && status == 0);
        if (!skip)
            status = runPipeline(pipeline, pipeline.connector == "&", emit);
        previous = pipeline.connector;
    }
    return status;
}

// Runs the commands one after another, not concurrently. Each command's whole output is captured
// as a string and becomes the next command's input.
int Shell::runPipeline(const ShellPipeline& pipeline, bool background, const Emit& terminal)
{
    std::string carried;
    int status = 0;
    for (size_t i = 0; i < pipeline.commands.size(); ++i) {
        const ShellCommand& command = pipeline.commands[i];
        bool last = i + 1 == pipeline.commands.size();
        std::string captured;
        std::string errorCaptured;
        Io io;
        io.input = std::move(carried);
        carried.clear();
        // An input redirection replaces any piped input; "/dev/null" empties it.
        if (!command.input.empty() && command.input != "/dev/null") {
            std::string phonePath = resolve(command.input);
            int error = 0;
            if (!readFileAs(phonePath, io.input, error)) {
                // A failed input redirection aborts the whole pipeline with status 1 before the
                // command runs.
                terminal(std::string(kShellName) + ": can't open " + command.input + ": " + strerror(error) + "\n");
                return 1;
            }
        } else if (command.input == "/dev/null") {
            io.input.clear();
        }
        bool toFile = !command.output.empty();
        // Output is captured when it goes to a file or the next command. Only the last command
        // without a redirection writes straight to the terminal.
        if (toFile || !last)
            io.out = [&](const std::string& s) { captured += s; };
        else
            io.out = terminal;
        // "2>file" captures errors separately. "2>&1" shares `out`, so errors follow stdout into
        // the pipe or file.
        if (!command.errorOutput.empty())
            io.err = [&](const std::string& s) { errorCaptured += s; };
        else if (command.errorToOutput)
            io.err = io.out;
        else
            io.err = terminal;

        status = runCommand(command, io, background);

        // "/dev/null" discards the data. A protected path for non-root, or a failed write, prints
        // "can't create" and falls back to EACCES when no errno was recorded.
        auto writeRedirect = [&](const std::string& target, const std::string& data, bool append) {
            if (target == "/dev/null")
                return true;
            std::string phonePath = resolve(target);
            int error = 0;
            if ((!isRoot() && isShellProtected(phonePath)) ||
                !writeFile(host(phonePath), data, append, error)) {
                terminal(std::string(kShellName) + ": can't create " + target + ": " +
                         strerror(error ? error : EACCES) + "\n");
                return false;
            }
            return true;
        };
        // The error file is written before the output file. Either failure turns the status to 1.
        if (!command.errorOutput.empty() && !writeRedirect(command.errorOutput, errorCaptured, false))
            status = 1;
        if (toFile) {
            if (!writeRedirect(command.output, captured, command.append))
                status = 1;
        } else if (!last) {
            carried = std::move(captured);
        }
        if (finished_)
            break;
    }
    return status;
}

int Shell::runCommand(const ShellCommand& command, Io& io, bool background)
{
    // Names that contain "/" run as programs. Others go to the builtin table, then reboot,
    // shutdown, pwd, whoami, true and false; anything else returns 127.
    const Args& a = command.argv;
    const std::string& name = a[0];
    if (name.find('/') != std::string::npos)
        return runProgram(a, io, background);
    // Built once, on first use, and shared by every Shell. It maps names to member function
    // pointers.
    static const std::map<std::string, int (Shell::*)(const Args&, Io&)> builtins = {
        {"getprop", &Shell::cmdGetprop}, {"id", &Shell::cmdId},       {"su", &Shell::cmdSu},
        {"exit", &Shell::cmdExit},       {"cd", &Shell::cmdCd},       {"ls", &Shell::cmdLs},
        {"cat", &Shell::cmdCat},         {"chmod", &Shell::cmdChmod}, {"mkdir", &Shell::cmdMkdir},
        {"rm", &Shell::cmdRm},           {"rmdir", &Shell::cmdRmdir}, {"mv", &Shell::cmdMv},
        {"cp", &Shell::cmdCp},           {"dd", &Shell::cmdDd},       {"echo", &Shell::cmdEcho},
        {"touch", &Shell::cmdTouch},     {"grep", &Shell::cmdGrep},   {"pm", &Shell::cmdPm},
        {"am", &Shell::cmdAm},           {"dumpsys", &Shell::cmdDumpsys}, {"sleep", &Shell::cmdSleep},
    };
    auto it = builtins.find(name);
    if (it != builtins.end())
        return (this->*(it->second))(a, io);
    if (name == "reboot")
        return cmdPower(a, io, false);
    if (name == "shutdown")
        return cmdPower(a, io, true);
    if (name == "pwd") {
        io.out(levels_.back().cwd + "\n");
        return 0;
    }
    if (name == "whoami") {
        io.out(isRoot() ? "root\n" : "shell\n");
        return 0;
    }
    if (name == "true")
        return 0;
    if (name == "false")
        return 1;
    io.err(std::string(kShellName) + ": " + name + ": not found\n");
    return 127;
}

int Shell::runProgram(const Args& a, Io& io, bool background)
{
    std::string phonePath = resolve(a[0]);
    std::string path = host(phonePath);
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
        io.err(std::string(kShellName) + ": " + a[0] + ": not found\n");
        return 127;
    }
    // Root needs any execute bit, while the shell user needs the others-execute bit. A missing
    // file or a folder gives 127, and a denied one gives 126.
    bool executable = isRoot() ? (st.st_mode & 0111) != 0 : (st.st_mode & 0001) != 0;
    if ((!isRoot() && isShellProtected(phonePath)) || !executable) {
        io.err(std::string(kShellName) + ": " + a[0] + ": can't execute: Permission denied\n");
        return 126;
    }
    LaunchRequest request;
    request.program = path;
    request.workingDir = host(levels_.back().cwd);
    request.unprivileged = !isRoot();
    // TestDisk gets the phone's root folder and address, plus the storage image when there is one,
    // ahead of the user's arguments.
    if (baseName(phonePath) == "TestDisk") {
        request.args = {"--root", phone_.rootDir(), "--address", phone_.address()};
        if (!phone_.storageImage().empty()) {
            request.args.push_back("--device");
            request.args.push_back(phone_.storageImage());
        }
    }
    request.args.insert(request.args.end(), a.begin() + 1, a.end());
    std::string error;
    pid_t pid = phone_.startProgram(request, &error);
    if (pid <= 0) {
        io.err(std::string(kShellName) + ": " + a[0] + ": can't execute: " + error + "\n");
        return 126;
    }
    if (background) {
        if (interactive_)
            io.err("[1] " + std::to_string(pid) + "\n");
        return 0;
    }
    // Foreground programs run to their end; their output goes to the
    // simulator's log, not to the adb stream.
    while (kill(pid, 0) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!phone_.plugged && !phone_.debugging)
            break;
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid)
            break;
    }
    return 0;
}

}  // namespace phonesim
