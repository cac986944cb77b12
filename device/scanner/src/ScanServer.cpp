/*
 * Serves a host over two TCP ports. Each control connection gets a detached thread that answers
 * ping, start, stop, pause, resume and erase. One scan thread at a time waits for a notification
 * connection and streams progress, errors and found files to it. The flags shared between these
 * threads (paused_, stopRequested_, state_, openControls_ and everStarted_) are guarded by mutex_,
 * and changed_ wakes a waiting scan. listen must succeed before serve. serve returns once no
 * control connection is open and a started scan is no longer running, or after idleExitSeconds
 * with no control connection.
 */
#include "ScanServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "Bytes.h"
#include "Wire.h"

namespace testdisk {

namespace {

// A header announcing a larger payload drops the connection.
constexpr uint32_t kMaxControlPayload = 4096;
// At one 200 ms poll per try, this allows 150 tries.
constexpr int kNotifyAcceptSeconds = 30;

int listenOn(const std::string& address, uint16_t port, int& fdOut) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) {
        ::close(fd);
        return EINVAL;
    }
    // A scanner from the previous start may still be letting go of the port.
    int error = 0;
    // Up to 50 binds 100 ms apart, about five seconds, retrying only while the address is in use.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            error = 0;
            break;
        }
        error = errno;
        if (error != EADDRINUSE) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (error == 0 && ::listen(fd, 8) != 0) error = errno;
    if (error != 0) {
        ::close(fd);
        return error;
    }
    fdOut = fd;
    return 0;
}

// Waits up to `ms` for a connection; -1 on timeout or failure.
int acceptWithin(int listenFd, int ms) {
    pollfd p{listenFd, POLLIN, 0};
    int r = ::poll(&p, 1, ms);
    // A result of 0 is a timeout and a negative one a poll failure.
    if (r <= 0) return -1;
    int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) {
        int one = 1;
        // Disables Nagle so small frames go out at once.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    return fd;
}

bool sendAnswer(int fd, uint32_t command, uint32_t result) {
    // The answer is a bare header carrying the result and no payload.
    const Header h = makeHeader(command, 0, 0, result);
    uint8_t wire[kHeaderSize];
    encodeHeader(h, wire);
    return sendAll(fd, wire, sizeof wire);
}

}  // namespace

// Carries the scan's events to the notification connection, and the
// control requests (pause, stop) to the scan.
class ScanServer::NotifyEvents : public ScanEvents {
public:
    NotifyEvents(ScanServer& server, int fd) : server_(server), fd_(fd) {}

    void onProgress(uint64_t done, uint64_t total) override {
        uint8_t payload[16];
        putLe64(payload, done);
        putLe64(payload + 8, total);
        // The payload is two little-endian 64-bit counts.
        send(kProgress, payload, sizeof payload);
    }
    void onError(int code) override {
        uint8_t payload[4];
        putLe32(payload, static_cast<uint32_t>(code));
        send(kError, payload, sizeof payload);
    }
    void onFile(const std::string& hostPath) override {
        // The host knows the file by its phone path.
        std::string phonePath = server_.options_.restorePhoneDir + hostPath.substr(hostPath.rfind('/') + 1);
        // The +1 sends the terminating NUL too.
        send(kFileFound, phonePath.c_str(), phonePath.size() + 1);
    }
    bool proceed() override {
        std::unique_lock<std::mutex> lock(server_.mutex_);
        // Waits while paused. A stop request also wakes it, so a paused scan can still end.
        server_.changed_.wait(lock, [&] { return !server_.paused_ || server_.stopRequested_; });
        return !server_.stopRequested_ && !broken_;
    }
    bool stopping() override {
        std::lock_guard<std::mutex> lock(server_.mutex_);
        return server_.stopRequested_ || broken_;
    }

private:
    void send(uint32_t command, const void* payload, size_t size) {
        if (broken_) return;
        const Header h = makeHeader(command, static_cast<uint32_t>(size));
        // Header and payload are built in one buffer so a single sendAll carries the frame.
        std::vector<uint8_t> packet(kHeaderSize + size);
        encodeHeader(h, packet.data());
        std::memcpy(packet.data() + kHeaderSize, payload, size);
        // A host that went away ends the scan.
        if (!sendAll(fd_, packet.data(), packet.size())) broken_ = true;
    }

    ScanServer& server_;
    int fd_;
    bool broken_ = false;
};

ScanServer::ScanServer(ServerOptions options) : options_(std::move(options)) {
    // Guarantees a trailing '/' so file names can be appended; an empty directory becomes "/".
    if (options_.restorePhoneDir.empty() || options_.restorePhoneDir.back() != '/') options_.restorePhoneDir += '/';
    if (options_.restoreHostDir.empty() || options_.restoreHostDir.back() != '/') options_.restoreHostDir += '/';
}

ScanServer::~ScanServer() {
    // A running or paused scan is told to stop and is woken, then joined before the sockets close.
    if (scan_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopRequested_ = true;
        }
        changed_.notify_all();
        scan_.join();
    }
    if (controlFd_ >= 0) ::close(controlFd_);
    if (notifyFd_ >= 0) ::close(notifyFd_);
}

int ScanServer::listen() {
    if (int e = listenOn(options_.address, options_.controlPort, controlFd_)) return e;
    // If the notify port fails, controlFd_ stays open until the destructor closes it.
    return listenOn(options_.address, options_.notifyPort, notifyFd_);
}

void ScanServer::serve() {
    auto idleSince = std::chrono::steady_clock::now();
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The idle clock restarts while any control connection is open.
            if (openControls_ > 0) idleSince = std::chrono::steady_clock::now();
            if (openControls_ == 0 && everStarted_ && state_ != State::Running) break;
            if (openControls_ == 0 &&
                std::chrono::steady_clock::now() - idleSince > std::chrono::seconds(options_.idleExitSeconds)) {
                // The stop reaches a scan waiting in acceptNotification or paused in proceed, so
                // the join below returns.
                stopRequested_ = true;
                changed_.notify_all();
                break;
            }
        }
        // The 200 ms poll lets the exit conditions above be rechecked regularly.
        int fd = acceptWithin(controlFd_, 200);
        if (fd < 0) continue;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Counted before the thread starts, so the loop cannot exit between accept and thread
            // start.
            ++openControls_;
        }
        // The thread owns fd and closes it once the peer is done.
        std::thread([this, fd] {
            handleControl(fd);
            ::close(fd);
            std::lock_guard<std::mutex> lock(mutex_);
            --openControls_;
        }).detach();
    }
    if (scan_.joinable()) scan_.join();
    // Control threads end with their connections; give them a moment.
    for (int i = 0; i < 50; ++i) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (openControls_ == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void ScanServer::handleControl(int fd) {
    std::vector<uint8_t> payload;
    for (;;) {
        uint8_t wire[kHeaderSize];
        if (!recvAll(fd, wire, sizeof wire)) return;
        Header h = decodeHeader(wire);
        // A wrong magic or an oversized length means the stream is out of step.
        if (h.magic != kMagic || h.length > kMaxControlPayload) return;  // out of step: drop the peer
        payload.assign(h.length, 0);
        if (h.length > 0 && !recvAll(fd, payload.data(), h.length)) return;
        bool sent = true;
        switch (h.command) {
        case kPing: {
            // Ping is answered with four raw bytes, not a header.
            static const uint8_t kAlive[4] = {0, 0, 0, 1};
            sent = sendAll(fd, kAlive, sizeof kAlive);
            break;
        }
        case kStart:
            // The result is 0 on start, or EBUSY while a scan runs.
            sent = sendAnswer(fd, h.command, startScan());
            break;
        case kStop: {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                stopRequested_ = true;
            }
            changed_.notify_all();
            sent = sendAnswer(fd, h.command, 0);
            break;
        }
        case kPause:
        case kResume: {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // Pause and resume share this case; the command decides the flag.
                paused_ = h.command == kPause;
            }
            changed_.notify_all();
            sent = sendAnswer(fd, h.command, 0);
            break;
        }
        case kErase: {
            // The path runs to the first NUL or the end of the payload.
            std::string path(reinterpret_cast<const char*>(payload.data()),
                             strnlen(reinterpret_cast<const char*>(payload.data()), payload.size()));
            sent = sendAnswer(fd, h.command, eraseFile(path));
            break;
        }
        default:
            sent = sendAnswer(fd, h.command, ENOSYS);
            break;
        }
        // A failed reply ends the connection.
        if (!sent) return;
    }
}

uint32_t ScanServer::startScan() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ == State::Running) return EBUSY;
    // The scan thread sets Finished as its last locked step, so this join does not wait long.
    if (scan_.joinable()) scan_.join();  // the previous scan has finished
    state_ = State::Running;
    everStarted_ = true;
    paused_ = false;
    // Clears a stop left over from the previous scan.
    stopRequested_ = false;
    scan_ = std::thread([this] { scanThread(); });
    return 0;
}

int ScanServer::acceptNotification() {
    // 150 polls of 200 ms, about 30 seconds, ending early if a stop is requested.
    for (int waited = 0; waited < kNotifyAcceptSeconds * 5; ++waited) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopRequested_) return -1;
        }
        int fd = acceptWithin(notifyFd_, 200);
        if (fd >= 0) return fd;
    }
    return -1;
}

void ScanServer::scanThread() {
    int fd = acceptNotification();
    uint8_t greeting[4];
    // The scan begins only after the host sends 4 bytes, whose contents are not checked.
    if (fd >= 0 && recvAll(fd, greeting, sizeof greeting)) {
        NotifyEvents events(*this, fd);
        ScanOptions scan{options_.devicePath, options_.restoreHostDir, options_.ioPauseMs};
        uint64_t restored = runScan(scan, events);
        std::fprintf(stderr, "TestDisk: %llu files restored\n", static_cast<unsigned long long>(restored));
    }
    if (fd >= 0) ::close(fd);  // the end of the stream tells the host the scan is over
    std::lock_guard<std::mutex> lock(mutex_);
    // Finished lets startScan run again and lets serve exit once no control connection is open.
    state_ = State::Finished;
}

uint32_t ScanServer::eraseFile(const std::string& phonePath) {
    // Only a file directly inside the restore folder, named as the scanner
    // names them: nothing the request says can reach anywhere else.
    const std::string& dir = options_.restorePhoneDir;
    // The path must be strictly longer than the restore folder and begin with it.
    if (phonePath.size() <= dir.size() || phonePath.compare(0, dir.size(), dir) != 0) return EACCES;
    std::string name = phonePath.substr(dir.size());
    if (name.find('/') != std::string::npos || name == "." || name == "..") return EACCES;
    std::string hostPath = options_.restoreHostDir + name;
    // On failure, errno becomes the answer's result, for example ENOENT.
    if (::unlink(hostPath.c_str()) != 0) return static_cast<uint32_t>(errno);
    return 0;
}

}  // namespace testdisk
