// The task runner's child process, and the command-line splitting rule
// shared by every runner.

#include "ocCommand.h"
#include "DevlinkTrace.h"

#include "DevlinkInternal.h"
#include "devlink/adb.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>

extern char **environ;

namespace devlink {

std::vector<std::string> SplitCommandLine(const char *commandLine) {
    std::vector<std::string> arguments;
    if (commandLine == nullptr) return arguments;
    const size_t kMaxArguments = 255;
    int quotes = 0;
    bool inArgument = false;
    for (const char *c = commandLine; *c != '\0'; ++c) {
        char ch = *c;
        if (ch == '"') {  // a quote is a blank that toggles the quoting
            ch = ' ';
            ++quotes;
        }
        if (ch == ' ') {
            if (quotes % 2 == 0)
                inArgument = false;
            else if (inArgument)
                arguments.back().push_back(' ');  // quoted blanks stay
            continue;
        }
        if (!inArgument) {
            if (arguments.size() == kMaxArguments) break;
            arguments.emplace_back();
            inArgument = true;
        }
        arguments.back().push_back(ch);
    }
    return arguments;
}

namespace {

constexpr const char *kWaitingForDevice = "- waiting for device -";
constexpr auto kWaitForVanishedPhone = std::chrono::seconds(5);

// A pipe whose ends do not leak into other children; tried five times.
bool MakePipe(int ends[2]) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (pipe2(ends, O_CLOEXEC) == 0) return true;
        devlink::trace("create pipe failed!\n");
    }
    ends[0] = ends[1] = -1;
    return false;
}

void ClosePipe(int ends[2]) {
    for (int i = 0; i < 2; ++i)
        if (ends[i] >= 0) close(ends[i]);
    ends[0] = ends[1] = -1;
}

}  // namespace

void ocCommand::append(const char *data, size_t length) {
    if (result.size() >= resultLimit_) return;
    size_t room = resultLimit_ - result.size();
    result.append(data, length < room ? length : room);
}

std::string ocCommand::startForCommand(const char *commandLine, bool isWaitExit) {
    devlink::trace("User start.....\n");
    std::string adbPath = GetAdbPath();
    devlink::trace("Path %s\n", adbPath.c_str());
    std::vector<std::string> arguments = SplitCommandLine(commandLine);
    if (!EnsureExecutable(adbPath)) return result;

    int input[2] = {-1, -1}, output[2] = {-1, -1}, error[2] = {-1, -1};
    bool piped = MakePipe(input) & MakePipe(output) & MakePipe(error);
    if (!piped) {
        devlink::trace("end------create pipe failed!\n");
        ClosePipe(input);
        ClosePipe(output);
        ClosePipe(error);
        return std::string();
    }

    std::vector<char *> argv;
    argv.push_back(adbPath.data());
    for (std::string &argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, error[1], STDERR_FILENO);
    taskfinished = false;
    pid_t pid = -1;
    int spawnError = posix_spawn(&pid, adbPath.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);

    // The child holds its own copies; adb gets end of data on its input.
    close(input[0]);
    close(input[1]);
    close(output[1]);
    close(error[1]);
    if (spawnError != 0) {
        devlink::trace("%s\n", std::strerror(spawnError));
        close(output[0]);
        close(error[0]);
        taskfinished = true;
        return result;
    }
    task = pid;
    // For a phone that has gone, some adb commands (uninstall among them)
    // print "- waiting for device -" and wait for it forever, holding the
    // adb lock. Give the phone a few seconds to come back, then stop adb.
    std::string recent;
    std::optional<std::chrono::steady_clock::time_point> waitingSince;
    auto collect = [&](const char *data, size_t length) {
        append(data, length);
        recent.append(data, length);
        if (!waitingSince && recent.find(kWaitingForDevice) != std::string::npos)
            waitingSince = std::chrono::steady_clock::now();
        if (recent.size() > 64) recent.erase(0, recent.size() - 64);
    };
    auto phoneNeverCame = [&] {
        return waitingSince && std::chrono::steady_clock::now() - *waitingSince > kWaitForVanishedPhone;
    };
    CollectChild(pid, {output[0], error[0]}, isWaitExit, SIGTERM, collect, phoneNeverCame);
    taskfinished = true;
    task = -1;
    devlink::trace("User environment task complete\n");
    return result;
}

}  // namespace devlink
