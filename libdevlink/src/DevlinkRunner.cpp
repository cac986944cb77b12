// The three adb runners (task, fork, interactive root shell) and the
// commands built directly on them.

#include "DevlinkInternal.h"
#include "DevlinkTrace.h"
#include "ocCommand.h"
#include "devlink/adb.h"
#include "devlink/log.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

extern char **environ;

using namespace devlink;

namespace {

constexpr size_t kRootShellChunk = 100;
constexpr size_t kRootShellKeep = 1u << 20;  // what one phase keeps at most
// How long a phase waits for the shell's first byte. Adb may have to start
// its server before the prompt comes; su may wait for the user to grant.
constexpr int kPromptWaitMs = 10000;
constexpr int kSuWaitMs = 10000;
// How long a script may run before its answer is taken as it stands.
constexpr int kScriptWaitMs = 30000;

// Each phase ends with a line that makes the shell print a marker once
// everything typed before it has run. The quotes split the word in the
// typed line, so its echo (by the terminal or the shell) never reads as the
// marker itself.
struct Marker {
    const char *line;   // typed after the phase's input
    const char *output; // what the shell prints for it
};
constexpr Marker kSuMarker{"echo \"devlink-su\"\"-settled\"\r\n", "devlink-su-settled"};
constexpr Marker kScriptMarker{"echo \"devlink-script\"\"-settled\"\r\n", "devlink-script-settled"};

// Reads one answer of the shell. It is complete once `marker` has been
// printed, or, without a marker, once its first byte has come; then what has
// already arrived behind it (such as the next prompt) is taken until the pipe
// is empty. The shell going away or `waitMs` passing before that also ends
// it: the answer is then what came so far.
std::string ReadShellAnswer(int fd, int waitMs, const Marker *marker) {
    std::string text;
    std::string recent;  // the last bytes read, searched even once `text` is full
    bool settled = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        int timeout = 0;
        if (!settled) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            timeout = static_cast<int>(left.count());
        }
        pollfd p{fd, POLLIN, 0};
        int ready = poll(&p, 1, timeout);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char chunk[kRootShellChunk];
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n > 0) {
            if (text.size() < kRootShellKeep) text.append(chunk, static_cast<size_t>(n));
            if (!marker) {
                settled = true;
                continue;
            }
            recent.append(chunk, static_cast<size_t>(n));
            settled = settled || recent.find(marker->output) != std::string::npos;
            const size_t keepTail = std::strlen(marker->output);
            if (recent.size() > keepTail) recent.erase(0, recent.size() - keepTail);
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        break;  // end of data or a broken pipe
    }
    return text;
}

// The answer without the markers: their typed lines (as echoed) and what
// the shell printed for them, each with its line end.
std::string WithoutMarkers(std::string text) {
    for (const Marker &marker : {kSuMarker, kScriptMarker}) {
        const std::string typed(marker.line, std::strlen(marker.line) - 2);  // without "\r\n"
        for (const std::string &piece : {typed, std::string(marker.output)}) {
            for (size_t at; (at = text.find(piece)) != std::string::npos;) {
                size_t end = at + piece.size();
                while (end < text.size() && (text[end] == '\r' || text[end] == '\n') && end - at - piece.size() < 2)
                    ++end;
                text.erase(at, end - at);
            }
        }
    }
    return text;
}

pid_t SpawnAdb(const std::vector<std::string> &arguments, int stdinFd, int stdoutFd, int &error) {
    std::string adbPath = GetAdbPath();
    std::vector<std::string> args = arguments;
    std::vector<char *> argv;
    argv.push_back(adbPath.data());
    for (std::string &argument : args) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
    if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    pid_t pid = -1;
    error = posix_spawn(&pid, adbPath.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// The fork runner: adb with standard output collected, without the adb
// lock. Returns adb's wait status, or -1 when it did not run.
int RunForkRunner(const char *command, char *output, size_t outputSize, bool waitExit) {
    std::string adbPath = GetAdbPath();
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) != 0) devlink::trace("pipe faile:%s ", std::strerror(errno));
    std::vector<std::string> arguments = SplitCommandLine(command != nullptr ? command : "");

    size_t used = 0;
    if (output != nullptr && outputSize > 0) output[0] = '\0';
    int error = 0;
    pid_t pid = EnsureExecutable(adbPath) ? SpawnAdb(arguments, -1, ends[1], error) : -1;
    if (ends[1] >= 0) close(ends[1]);
    if (pid < 0) {
        if (error != 0) log_redirect(DEVLINK_LOG_FORK, "fork faile:%d ", error);
        if (ends[0] >= 0) close(ends[0]);
        return -1;
    }
    std::vector<int> fds;
    if (ends[0] >= 0) fds.push_back(ends[0]);
    return CollectChild(pid, fds, waitExit, SIGKILL, [&](const char *data, size_t length) {
        if (output == nullptr || outputSize == 0) return;
        size_t room = outputSize - 1 - used;
        size_t take = length < room ? length : room;
        std::memcpy(output + used, data, take);
        used += take;
        output[used] = '\0';
    });
}

}  // namespace

int AdbCommandOC(const char *command, char *output, size_t outputSize, bool waitExit) {
    std::string text;
    {
        std::lock_guard<std::mutex> lock(adb_mutex);
        ocCommand runner(outputSize > 0 ? outputSize - 1 : 0);
        text = runner.startForCommand(command != nullptr ? command : "", waitExit);
    }
    CopyToBuffer(text, output, outputSize);
    return 0;
}

int AdbCommandPosix(const char *command, char *output, size_t outputSize, bool waitExit) {
    RunForkRunner(command, output, outputSize, waitExit);
    return 0;
}

int AdbCommandPosixStatus(const char *command, char *output, size_t outputSize) {
    int status = RunForkRunner(command, output, outputSize, true);
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int AdbShellCommand(const char *serial, const char *command, char *output, size_t outputSize) {
    if (serial == nullptr || command == nullptr || output == nullptr) return -1;
    char line[DEVLINK_CMD_SIZE];
    if (!FormatCommand(line, sizeof line, "-s %s shell %s", serial, command)) return -1;
    char answer[DEVLINK_OUTPUT_SIZE];
    AdbCommandOC(line, answer, sizeof answer, true);
    if (answer[0] != '\0') CopyToBuffer(answer, output, outputSize);
    return 1;
}

int AdbRootShell(const char *serial, const char *script, char *output, size_t outputSize) {
    if (script == nullptr) return 0;
    std::string adbPath = GetAdbPath();
    std::lock_guard<std::mutex> lock(adb_mutex);
    int fromShell[2] = {-1, -1}, toShell[2] = {-1, -1};
    if (pipe2(fromShell, O_CLOEXEC) != 0 || pipe2(toShell, O_CLOEXEC) != 0) {
        devlink::trace("pipe faile:%d ", errno);
        for (int fd : {fromShell[0], fromShell[1], toShell[0], toShell[1]})
            if (fd >= 0) close(fd);
        return 0;
    }
    std::vector<std::string> arguments;
    if (serial != nullptr && *serial != '\0') arguments = {"-s", serial};
    arguments.push_back("shell");

    int error = 0;
    pid_t pid = EnsureExecutable(adbPath) ? SpawnAdb(arguments, toShell[0], fromShell[1], error) : -1;
    close(fromShell[1]);
    close(toShell[0]);
    if (pid < 0) {
        if (error != 0) log_redirect(DEVLINK_LOG_FORK, "fork faile:%d ", error);
        close(fromShell[0]);
        close(toShell[1]);
        return 0;
    }
    log_redirect(DEVLINK_LOG_PROGRESS, "start read pipe");
    int shellOut = fromShell[0];
    fcntl(shellOut, F_SETFL, fcntl(shellOut, F_GETFL) | O_NONBLOCK);

    std::string answer = ReadShellAnswer(shellOut, kPromptWaitMs, nullptr);
    if (answer.find('#') == std::string::npos) {
        // "su\r\n" is sent with its terminating NUL. The marker line runs
        // in whatever shell su leaves: the root shell, or this one again.
        WriteToPipe(toShell[1], "su\r\n", 5);
        WriteToPipe(toShell[1], kSuMarker.line, std::strlen(kSuMarker.line));
        ReadShellAnswer(shellOut, kSuWaitMs, &kSuMarker);
    }
    WriteToPipe(toShell[1], script, std::strlen(script));
    WriteToPipe(toShell[1], kScriptMarker.line, std::strlen(kScriptMarker.line));
    answer = WithoutMarkers(ReadShellAnswer(shellOut, kScriptWaitMs, &kScriptMarker));
    CopyToBuffer(answer, output, outputSize);

    close(shellOut);
    close(toShell[1]);
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return 0;
}

int AdbRestartAdb(void) {
    char output[DEVLINK_OUTPUT_SIZE];
    AdbCommandOC(" kill-server", output, sizeof output, true);
    AdbCommandOC(" start-server", output, sizeof output, true);
    return 0;
}

int AdbKillOtherADB(void) { return 0; }
