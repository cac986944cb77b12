// Child-process plumbing shared by the adb runners: where adb lives, the
// adb lock, collecting a child's output, safe pipe writes, bounded copies.

#include "DevlinkInternal.h"
#include "DevlinkTrace.h"
#include "devlink/adb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace devlink {

std::mutex adb_mutex;

namespace {

// Guards adb_path_override, which SetAdbPathForTesting writes and GetAdbPath reads from any
// thread.
std::mutex adb_path_mutex;
std::string adb_path_override;

// readlink does not NUL-terminate, so one byte is kept for the terminator. On failure the empty
// path becomes "/Resources/adb" through AdbPathForProgram.
std::string BundledAdbPath() {
    char program[4096];
    ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (length < 0) {
        devlink::trace("readlink /proc/self/exe failed: %s\n", std::strerror(errno));
        length = 0;
    }
    program[length] = '\0';
    return AdbPathForProgram(program);
}

// A steady clock keeps CollectChild's deadlines unaffected by wall-clock changes.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// Example: "/opt/app/bin/tool" cuts at "/bin" and gives "/opt/app/Resources/adb". "/a/b" gives
// "/Resources/adb". A path with no usable second slash, such as "/tool" or "a/b", just gets
// "/Resources/adb" appended.
std::string AdbPathForProgram(const std::string &programPath) {
    size_t last = programPath.rfind('/');
    if (last == std::string::npos || last == 0) return programPath + "/Resources/adb";
    size_t secondLast = programPath.rfind('/', last - 1);
    if (secondLast == std::string::npos) return programPath + "/Resources/adb";
    return programPath.substr(0, secondLast) + "/Resources/adb";
}

void SetAdbPathForTesting(const std::string &path) {
    std::lock_guard<std::mutex> lock(adb_path_mutex);
    adb_path_override = path;
}

// Keeps the existing permission bits (07777 drops the file-type bits) and adds execute for
// everyone. chmod's result is ignored; the second access check decides, for example on a file the
// process cannot change.
bool EnsureExecutable(const std::string &path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        devlink::trace("File %s was not found!\n", path.c_str());
        return false;
    }
    if (access(path.c_str(), X_OK) == 0) return true;
    chmod(path.c_str(), (info.st_mode & 07777) | 0111);
    if (access(path.c_str(), X_OK) == 0) return true;
    devlink::trace("File %s is not excutable!\n", path.c_str());
    return false;
}

void CopyToBuffer(const std::string &text, char *buffer, size_t capacity) {
    if (buffer == nullptr || capacity == 0) return;
    size_t length = text.size() < capacity - 1 ? text.size() : capacity - 1;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

// vsnprintf returns the length the full text would need. With capacity 10 and a 12-character
// result it returns 12, so the call gives false even though the buffer holds the first 9
// characters.
bool FormatCommand(char *buffer, size_t capacity, const char *format, ...) {
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(buffer, capacity, format, args);
    va_end(args);
    return length >= 0 && static_cast<size_t>(length) < capacity;
}

// The pipes are made non-blocking so drainAvailable can read until EAGAIN without stalling the
// loop that watches for exit and deadlines.
int CollectChild(pid_t pid, std::vector<int> readFds, bool waitExit, int stopSignal,
                 const ChunkSink &sink, const std::function<bool()> &giveUp) {
    for (int fd : readFds) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);

    // End of data closes the fd and sets it to -1 through the reference, so later polls and the
    // final close skip it. Any other read error returns with the fd still open.
    auto drainAvailable = [&](int &fd) {
        char chunk[4096];
        for (;;) {
            ssize_t n = read(fd, chunk, sizeof chunk);
            if (n > 0) {
                sink(chunk, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n == 0) {  // end of data
                close(fd);
                fd = -1;
            }
            return;  // EAGAIN: nothing more for now
        }
    };

    // killAt stays -1 until the stop signal has been sent.
    int64_t stopAt = NowMs() + 1000;
    int64_t killAt = -1;
    bool exited = false;
    int exitStatus = -1;
    for (;;) {
        if (!exited) {
            int status = 0;
            pid_t done = waitpid(pid, &status, WNOHANG);
            // ECHILD counts as exited, since otherwise the loop would wait for a child it can
            // never reap. exitStatus then stays -1.
            exited = done == pid || (done < 0 && errno == ECHILD);
            if (done == pid) exitStatus = status;
        }
        if (exited) {
            // One non-blocking drain per pipe takes what is already buffered. Then the loop ends,
            // even if a grandchild still holds a write end open.
            for (int &fd : readFds)
                if (fd >= 0) drainAvailable(fd);
            break;
        }
        // Setting the deadline to now makes the stop signal go out on this same pass.
        if (waitExit && giveUp && giveUp()) {
            waitExit = false;
            stopAt = NowMs();
        }
        if (!waitExit) {
            int64_t now = NowMs();
            // SIGKILL follows one second after stopSignal. killAt is then pushed far ahead so
            // SIGKILL is not repeated on every 20 ms pass.
            if (killAt < 0 && now >= stopAt) {
                kill(pid, stopSignal);
                killAt = now + 1000;
            } else if (killAt >= 0 && now >= killAt) {
                kill(pid, SIGKILL);
                killAt = now + 1000000;
            }
        }
        std::vector<pollfd> polled;
        for (int fd : readFds)
            if (fd >= 0) polled.push_back({fd, POLLIN, 0});
        if (polled.empty()) {
            // Both pipes closed: only the exit is left to wait for.
            if (waitExit || killAt >= 0) {
                int status = 0;
                pid_t done;
                while ((done = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
                }
                if (done == pid) exitStatus = status;
                exited = true;
                continue;
            }
            usleep(20 * 1000);
            continue;
        }
        // The 20 ms timeout keeps exit, giveUp and deadline checks running while no output
        // arrives.
        int ready = poll(polled.data(), polled.size(), 20);
        if (ready <= 0) continue;
        for (const pollfd &p : polled) {
            // POLLHUP and POLLERR are drained too, so a hung-up pipe reads end of data and is
            // closed rather than staying ready forever.
            if ((p.revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
            for (int &fd : readFds)
                if (fd == p.fd) drainAvailable(fd);
        }
    }
    for (int fd : readFds)
        if (fd >= 0) close(fd);
    return exitStatus;
}

bool WriteToPipe(int fd, const char *data, size_t length) {
    // Block SIGPIPE on this thread for the write and swallow one that the
    // write raised, so a shell that has gone away cannot end the process.
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    bool ok = true;
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes counts as refusal, so the loop cannot spin.
        if (n <= 0) {
            ok = false;
            break;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
    // A SIGPIPE this write left pending is taken with a zero-timeout wait before the old mask
    // returns; otherwise unblocking would deliver it. This is done only when SIGPIPE was not
    // already blocked before the call.
    if (!ok && errno == EPIPE && !sigismember(&previous, SIGPIPE)) {
        timespec zero{0, 0};
        sigtimedwait(&pipeSignal, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return ok;
}

}  // namespace devlink

// The bundled path is computed once, on the first call. An override's pointer refers to the string
// that SetAdbPathForTesting may later replace.
const char *GetAdbPath(void) {
    static const std::string bundled = devlink::BundledAdbPath();
    std::lock_guard<std::mutex> lock(devlink::adb_path_mutex);
    if (!devlink::adb_path_override.empty()) return devlink::adb_path_override.c_str();
    return bundled.c_str();
}
