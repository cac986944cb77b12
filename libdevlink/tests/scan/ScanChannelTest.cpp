// The scan control channel against a scripted scanner listening on a
// private loopback address (127.0.0.x) on the scanner's ports.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PhoneAddress.h"
#include "devlink/devlink.h"
#include "devicewire/devicewire.h"

namespace {

int listenOn(const std::string &address, uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &addr.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Waits up to `ms` for a pending connection and returns -1 on timeout or poll error. The serving
// loops use it so they can recheck `running_` instead of blocking in accept.
int acceptWithin(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0)
        return -1;
    return accept(fd, nullptr, nullptr);
}

// Loops because recv may return fewer bytes than asked. Returns false on end of stream (0) or
// error, possibly after some bytes were already consumed.
bool readAll(int fd, void *data, size_t n) {
    auto *p = static_cast<char *>(data);
    while (n > 0) {
        ssize_t r = recv(fd, p, n, 0);
        if (r <= 0)
            return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// MSG_NOSIGNAL makes a write to a closed peer fail instead of raising SIGPIPE in the test process.
// On failure it stops without reporting.
void writeAll(int fd, const void *data, size_t n) {
    auto *p = static_cast<const char *>(data);
    while (n > 0) {
        ssize_t r = send(fd, p, n, MSG_NOSIGNAL);
        if (r <= 0)
            return;
        p += r;
        n -= static_cast<size_t>(r);
    }
}

// Writes notifications as the scanner does.
struct NotifyWriter {
    // The connected notification socket. serveNotifications closes it once the script returns.
    int fd;
    // The announced length need not match the bytes written, so tests can announce more or less
    // than they send. For example, a header of 16 followed by 8 bytes. The last header field is
    // zero here; in control replies the scanner puts the result there.
    void packet(uint32_t command, const std::string &payload, uint32_t length) {
        PacketHeader h{DEVICEWIRE_MAGIC, length, command, 0, 0};
        writeAll(fd, &h, sizeof h);
        writeAll(fd, payload.data(), payload.size());
    }
    void packet(uint32_t command, const std::string &payload) {
        packet(command, payload, static_cast<uint32_t>(payload.size()));
    }
    // 16 bytes: `done`, then `total`, each as int64 in host byte order.
    void progress(int64_t done, int64_t total) {
        std::string p(16, '\0');
        std::memcpy(&p[0], &done, 8);
        std::memcpy(&p[8], &total, 8);
        packet(DEVICEWIRE_NOTIFY_PROGRESS, p);
    }
    void error(uint32_t code) { packet(DEVICEWIRE_NOTIFY_ERROR, std::string(reinterpret_cast<char *>(&code), 4)); }
    // The NUL is sent too, so the announced length is the path's size plus one: file("") announces
    // 1.
    void file(const std::string &path) { packet(DEVICEWIRE_NOTIFY_FILE, path + '\0'); }
    // Blocks until the client closes its side.
    void waitForClose() {
        char c;
        // recv returns 0 when the client closes and a negative value on error; either ends the
        // wait.
        while (recv(fd, &c, 1, 0) > 0) {
        }
    }
};

// A stand-in scanner: answers control requests with results from `answer`
// and, once a start is accepted, plays `script` on the notification
// connection and then closes it.
class ScriptedScanner {
public:
    // Called on the control thread for each request after it is recorded; the default accepts
    // everything with 0.
    std::function<uint32_t(uint32_t command, const std::string &payload)> answer = [](uint32_t, const std::string &) {
        return 0u;
    };
    // Runs on the notification thread, only after the client's first four bytes on that connection
    // are zero.
    std::function<void(NotifyWriter &)> script = [](NotifyWriter &) {};
    // Read by start, so it must be set before start. When false, the notification port is bound
    // and then closed, and connecting to it is refused.
    bool listenForNotifications = true;

    // Joins the threads before members are destroyed; destroying a joinable std::thread would
    // terminate the process.
    ~ScriptedScanner() { stop(); }

    void start() {
        // A loopback address of its own, held as simulated phones hold theirs.
        std::string error;
        // A failed take ends start here through the assertion, before any socket or thread exists.
        ASSERT_TRUE(addressLock_.take("", unsigned(getpid()), &error)) << error;
        address_ = addressLock_.address();
        controlFd_ = listenOn(address_, DEVLINK_SCAN_PORT);
        notifyFd_ = listenOn(address_, DEVLINK_NOTIFY_PORT);
        ASSERT_GE(notifyFd_, 0);
        ASSERT_GE(controlFd_, 0);
        if (!listenForNotifications) {
            close(notifyFd_);
            notifyFd_ = -1;
        }
        // The control thread starts last, after both descriptors are settled.
        control_ = std::thread([this] { serveControl(); });
    }

    // The control thread is joined before the notification thread because the control thread may
    // create `notify_`. Joining can wait up to 5 s in accept, or until the client closes during a
    // blocking script. Descriptors are closed only after both joins. A second call finds nothing
    // to join and all descriptors at -1.
    void stop() {
        running_ = false;
        if (control_.joinable())
            control_.join();
        if (notify_.joinable())
            notify_.join();
        for (int *fd : {&controlFd_, &notifyFd_}) {
            if (*fd >= 0)
                close(*fd);
            *fd = -1;
        }
    }

    const std::string &address() const { return address_; }
    // Copies under the mutex, since the control thread appends concurrently.
    std::vector<uint32_t> commands() {
        std::lock_guard<std::mutex> lock(mutex_);
        return commands_;
    }
    std::vector<std::string> payloads() {
        std::lock_guard<std::mutex> lock(mutex_);
        return payloads_;
    }
    bool notificationAccepted() const { return notificationAccepted_; }

private:
    // Serves exactly one control connection, one request at a time: read header and payload,
    // record them, ask `answer`, maybe start notifications, reply. It ends when the client closes
    // or stop clears `running_`.
    void serveControl() {
        int fd = -1;
        while (running_ && fd < 0)
            fd = acceptWithin(controlFd_, 50);
        if (fd < 0)
            return;
        pollfd p{fd, POLLIN, 0};
        while (running_) {
            // The 50 ms timeout lets `running_` be rechecked. A hang-up also wakes poll, and the
            // following readAll then fails and ends the loop.
            if (poll(&p, 1, 50) <= 0)
                continue;
            PacketHeader h;
            if (!readAll(fd, &h, sizeof h))
                break;
            // Sized from the announced length; a length of 0 skips the payload read.
            std::string payload(h.length, '\0');
            if (h.length > 0 && !readAll(fd, &payload[0], h.length))
                break;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                commands_.push_back(h.command);
                payloads_.push_back(payload);
            }
            uint32_t result = answer(h.command, payload);
            // Notifications are served only for a start that `answer` accepted with 0, and only
            // while the notification listener is open. The thread starts before the reply is
            // written.
            if (h.command == DEVICEWIRE_SCAN_START && result == 0 && notifyFd_ >= 0)
                notify_ = std::thread([this] { serveNotifications(); });
            // Replies carry no payload, echo the request's command and put the result in the last
            // field.
            PacketHeader reply{DEVICEWIRE_MAGIC, 0, h.command, 0, result};
            writeAll(fd, &reply, sizeof reply);
        }
        close(fd);
    }

    // `greeting` starts at 1 so a failed read does not run the script. shutdown then ends the
    // client's stream, which the tests treat as the end of a scan.
    void serveNotifications() {
        int fd = acceptWithin(notifyFd_, 5000);
        if (fd < 0)
            return;
        // Set on accept alone, whatever the greeting; the refused-start test expects it to stay
        // false.
        notificationAccepted_ = true;
        uint32_t greeting = 1;
        if (readAll(fd, &greeting, 4) && greeting == 0) {
            NotifyWriter writer{fd};
            script(writer);
        }
        shutdown(fd, SHUT_RDWR);
        close(fd);
    }

    phonesim::PhoneAddress addressLock_;
    std::string address_;
    int controlFd_ = -1;
    int notifyFd_ = -1;
    // Atomic because stop writes it on the test thread while both serving threads read it.
    std::atomic<bool> running_{true};
    std::atomic<bool> notificationAccepted_{false};
    std::thread control_, notify_;
    // Guards `commands_` and `payloads_` only.
    std::mutex mutex_;
    std::vector<uint32_t> commands_;
    std::vector<std::string> payloads_;
};

// What the callbacks saw, in order.
struct Recorder {
    // Guards `events`, `files` and `errors`.
    std::mutex mutex;
    std::vector<std::string> events;
    std::vector<std::string> files;
    std::vector<int> errors;
    // Called after the lock is released, so the hook does not run while holding the mutex.
    std::function<void(int64_t, int64_t)> onProgress;

    // `ctx` is the Recorder passed as the last argument to NDDStartScan; the path is copied into
    // strings.
    static void file(const char *path, void *ctx) {
        auto *r = static_cast<Recorder *>(ctx);
        std::lock_guard<std::mutex> lock(r->mutex);
        r->files.push_back(path);
        r->events.push_back(std::string("file:") + path);
    }
    static void error(int code, void *ctx) {
        auto *r = static_cast<Recorder *>(ctx);
        std::lock_guard<std::mutex> lock(r->mutex);
        r->errors.push_back(code);
        r->events.push_back("error:" + std::to_string(code));
    }
    static void progress(int64_t done, int64_t total, void *ctx) {
        auto *r = static_cast<Recorder *>(ctx);
        {
            std::lock_guard<std::mutex> lock(r->mutex);
            r->events.push_back("progress:" + std::to_string(done) + "/" + std::to_string(total));
        }
        if (r->onProgress)
            r->onProgress(done, total);
    }
};

class ScanChannelTest : public ::testing::Test {
protected:
    // The scanner must be configured (answer, script, listenForNotifications) before this, since
    // start and its threads read those members.
    void connect() {
        scanner.start();
        control = NetConnectionOpen(scanner.address().c_str(), DEVLINK_SCAN_PORT);
        ASSERT_NE(control, nullptr);
    }
    uint32_t runScan() {
        return NDDStartScan(control, 0, Recorder::file, Recorder::error, Recorder::progress, &recorder);
    }
    // Freeing the connection first lets the scanner's threads see the close, so a script blocked
    // in waitForClose returns before stop joins.
    void TearDown() override {
        NetConnectionFree(control);
        scanner.stop();
    }

    ScriptedScanner scanner;
    Recorder recorder;
    NetConnection *control = nullptr;
};

TEST_F(ScanChannelTest, CompleteScanDeliversEverythingInOrderWithoutError) {
    scanner.script = [](NotifyWriter &w) {
        w.progress(0, 300);
        w.file("/data/local/tmp/sv_recover.1/f0000000008.jpg");
        w.progress(200, 300);
        w.file("/data/local/tmp/sv_recover.1/f0000000016.mp4");
        w.progress(300, 300);
    };
    connect();
    EXPECT_EQ(runScan(), 0u);
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"progress:0/300", "file:/data/local/tmp/sv_recover.1/f0000000008.jpg",
                                        "progress:200/300", "file:/data/local/tmp/sv_recover.1/f0000000016.mp4",
                                        "progress:300/300"}));
    // Only the start went out; a scan that ends by itself sends no stop.
    EXPECT_EQ(scanner.commands(), std::vector<uint32_t>{DEVICEWIRE_SCAN_START});
}

// The stream closes at 40 of 300. The callback reports error 22, while NDDStartScan still returns
// 0.
TEST_F(ScanChannelTest, StreamEndingBeforeTotalReportsError22) {
    scanner.script = [](NotifyWriter &w) { w.progress(40, 300); };
    connect();
    EXPECT_EQ(runScan(), 0u);
    EXPECT_EQ(recorder.errors, std::vector<int>{22});
}

// The scanner's own error 5 is the only one reported, with no 22 added when the stream then
// closes.
TEST_F(ScanChannelTest, ScannerErrorMakesTheEndComplete) {
    scanner.script = [](NotifyWriter &w) {
        w.progress(40, 300);
        w.error(5);
    };
    connect();
    EXPECT_EQ(runScan(), 0u);
    EXPECT_EQ(recorder.errors, std::vector<int>{5});
}

// The script blocks until the client closes, so only the stop can end this scan.
TEST_F(ScanChannelTest, StopDuringScanClosesTheStreamAndReportsError22) {
    std::promise<void> closed;
    scanner.script = [&](NotifyWriter &w) {
        w.progress(10, 1000);
        w.waitForClose();  // the scanner keeps going until stopped
    };
    connect();
    std::thread stopper;
    recorder.onProgress = [&](int64_t, int64_t) {
        // A separate thread lets the progress callback return while the stop is sent. The script
        // sends one progress, so `stopper` is assigned once.
        stopper = std::thread([&] { EXPECT_EQ(NDDStopScan(control), 0u); });
    };
    EXPECT_EQ(runScan(), 0u);
    stopper.join();
    EXPECT_EQ(recorder.errors, std::vector<int>{22});
    EXPECT_EQ(scanner.commands(), (std::vector<uint32_t>{DEVICEWIRE_SCAN_START, DEVICEWIRE_SCAN_STOP}));
    // Stop closed the control connection too.
    EXPECT_NE(NDDPauseScan(control), 0u);
}

// Expected per packet: file("") and a FILE with no payload each give ""; command 999 gives
// nothing; the 6-byte error gives code 7 from its first four bytes; the long path arrives cut to
// 2047 characters. The last event, progress 5/5, shows the stream stayed aligned.
TEST_F(ScanChannelTest, OddNotificationsKeepTheStreamInStep) {
    // 29 + 3000 + 4 = 3033 characters, so file() announces 3034.
    const std::string longPath = "/data/local/tmp/sv_recover.1/" + std::string(3000, 'a') + ".jpg";
    scanner.script = [&](NotifyWriter &w) {
        w.file("");                                                  // announced length 1: "\0"
        w.packet(DEVICEWIRE_NOTIFY_FILE, "", 0);                    // no payload at all
        w.packet(999, "", 0);                                        // unknown: skipped
        w.packet(DEVICEWIRE_NOTIFY_ERROR, std::string("\x07\0\0\0\xAA\xBB", 6));  // longer than a code
        w.file(longPath);                                            // longer than the path field
        w.progress(5, 5);
    };
    connect();
    EXPECT_EQ(runScan(), 0u);
    ASSERT_EQ(recorder.files.size(), 3u);
    EXPECT_EQ(recorder.files[0], "");
    EXPECT_EQ(recorder.files[1], "");
    EXPECT_EQ(recorder.files[2], longPath.substr(0, 2047));
    EXPECT_EQ(recorder.errors, std::vector<int>{7});
    EXPECT_EQ(recorder.events.back(), "progress:5/5");
}

// The header announces 16 bytes, but only 8 follow before the stream closes. No progress is
// reported, only error 22.
TEST_F(ScanChannelTest, ShortPayloadEndsTheLoopWithError22) {
    scanner.script = [](NotifyWriter &w) {
        PacketHeader h{DEVICEWIRE_MAGIC, 16, DEVICEWIRE_NOTIFY_PROGRESS, 0, 0};
        writeAll(w.fd, &h, sizeof h);
        writeAll(w.fd, "12345678", 8);
    };
    connect();
    EXPECT_EQ(runScan(), 0u);
    EXPECT_EQ(recorder.events, std::vector<std::string>{"error:22"});
}

// The default script sends nothing, so the stream closes before any header. Unlike a stream cut
// after progress, this reports no error at all.
TEST_F(ScanChannelTest, NoFirstHeaderReturnsZeroWithoutCallbacks) {
    connect();
    EXPECT_EQ(runScan(), 0u);
    EXPECT_TRUE(recorder.events.empty());
}

// The refused start's result 16 comes back unchanged. The 100 ms pause gives any notification
// connection time to arrive before checking that none was accepted.
TEST_F(ScanChannelTest, RefusedStartReturnsItsResultWithoutNotificationConnection) {
    scanner.answer = [](uint32_t command, const std::string &) { return command == DEVICEWIRE_SCAN_START ? 16u : 0u; };
    connect();
    EXPECT_EQ(runScan(), 16u);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(scanner.notificationAccepted());
    EXPECT_TRUE(recorder.events.empty());
}

// With the notification port refused, the client sends a stop and returns ECONNREFUSED, with no
// callbacks.
TEST_F(ScanChannelTest, UnreachableNotificationPortSendsStopAndReturnsConnectError) {
    scanner.listenForNotifications = false;
    connect();
    EXPECT_EQ(runScan(), static_cast<uint32_t>(ECONNREFUSED));
    EXPECT_EQ(scanner.commands(), (std::vector<uint32_t>{DEVICEWIRE_SCAN_START, DEVICEWIRE_SCAN_STOP}));
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(ScanChannelTest, ControlRequestsSendTheirCodesAndReturnResults) {
    // Only the erase is refused, so each result can be told apart.
    scanner.answer = [](uint32_t command, const std::string &) { return command == DEVICEWIRE_SCAN_ERASE ? 13u : 0u; };
    connect();
    EXPECT_EQ(NDDPauseScan(control), 0u);
    EXPECT_EQ(NDDResumeScan(control), 0u);
    EXPECT_EQ(NDDEraseFile(control, "/data/local/tmp/sv_recover.1/f1.jpg"), 13u);
    EXPECT_EQ(scanner.commands(),
              (std::vector<uint32_t>{DEVICEWIRE_SCAN_PAUSE, DEVICEWIRE_SCAN_RESUME, DEVICEWIRE_SCAN_ERASE}));
    // The erase payload is the path and its terminating NUL.
    EXPECT_EQ(scanner.payloads()[2], std::string("/data/local/tmp/sv_recover.1/f1.jpg") + '\0');
}

// The scanner is started only to hold a loopback address. A second listener on that address, with
// a kernel-chosen port, plays a peer whose replies carry a wrong magic.
TEST(ScanChannelFailures, WrongMagicAndDeadConnection) {
    ScriptedScanner scanner;
    scanner.start();
    // A peer whose answers carry a wrong magic.
    int server = listenOn(scanner.address(), 0);
    ASSERT_GE(server, 0);
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    // Reads back the port the kernel chose for port 0.
    getsockname(server, reinterpret_cast<sockaddr *>(&addr), &len);
    std::thread peer([server] {
        int fd = acceptWithin(server, 5000);
        PacketHeader h;
        readAll(fd, &h, sizeof h);
        PacketHeader reply{0x12345678, 0, h.command, 0, 0};
        writeAll(fd, &reply, sizeof reply);
        // The peer reads the following request, the first resume, then closes without replying.
        // That resume fails with 22, and the second resume shows the error is kept.
        readAll(fd, &h, sizeof h);  // the next request, then close
        close(fd);
    });
    NetConnection *conn = NetConnectionOpen(scanner.address().c_str(), ntohs(addr.sin_port));
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(NDDPauseScan(conn), DEVLINK_ERR_BAD_MAGIC);
    EXPECT_EQ(NDDResumeScan(conn), 22u);  // peer closed: the stored error
    EXPECT_EQ(NDDResumeScan(conn), 22u);  // and it sticks
    peer.join();
    NetConnectionFree(conn);
    close(server);
}

}  // namespace
