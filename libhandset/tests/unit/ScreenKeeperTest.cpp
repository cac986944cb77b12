// The keep-awake helper without a system bus: it starts and stops once,
// says once that it cannot hold the computer awake, and carries on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "handset/ScreenKeeper.h"

namespace {

// Counts non-overlapping occurrences by stepping past each match by its length: "aa" in "aaaa"
// gives 2.
size_t Count(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size())
        n++;
    return n;
}

// sharedInstance returns the same object each time; Start while started and Stop while stopped
// change nothing, and across two start cycles "no system bus" is printed once.
TEST(ScreenKeeperTest, WithoutSystemBusStartsOnceAndWarnsOnce)
{
    // Points the system bus at a socket path that does not exist.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/handset-test-bus", 1);
    ScreenKeeper *keeper = ScreenKeeper::sharedInstance();
    ASSERT_EQ(keeper, ScreenKeeper::sharedInstance());

    // Everything written to stdout from here to GetCapturedStdout is collected into printed.
    testing::internal::CaptureStdout();
    keeper->Start();
    keeper->Start();
    EXPECT_TRUE(keeper->InStartStatus());
    keeper->Stop();
    EXPECT_FALSE(keeper->InStartStatus());
    keeper->Start(); /* a second scan: no second warning */
    EXPECT_TRUE(keeper->InStartStatus());
    keeper->Stop();
    keeper->Stop();
    EXPECT_FALSE(keeper->InStartStatus());
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Count(printed, "no system bus"), 1u) << printed;
}

} // namespace

// With a system bus: a stand-in logind on a private bus hands out the
// inhibitor as a pipe's write end; while started the keeper holds it,
// after Stop the pipe reports its end.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include <systemd/sd-bus.h>

namespace {

// Owns the org.freedesktop.login1 name on the given bus and answers Manager.Inhibit from a
// background thread, recording the call's arguments and keeping the read end of the pipe whose
// write end it hands back.
class FakeLogind {
public:
    explicit FakeLogind(const std::string &address)
    {
        sd_bus_new(&bus_);
        sd_bus_set_address(bus_, address.c_str());
        // Makes the connection a bus client, so it joins the broker and can request a name.
        sd_bus_set_bus_client(bus_, 1);
        // ok_ is true only if the connection started, the object was exported and the name was
        // acquired; otherwise no thread runs and the test stops at ASSERT_TRUE(logind.ok()).
        ok_ = sd_bus_start(bus_) >= 0 &&
              sd_bus_add_object_vtable(bus_, nullptr, "/org/freedesktop/login1",
                                       "org.freedesktop.login1.Manager", kVtable, this) >= 0 &&
              sd_bus_request_name(bus_, "org.freedesktop.login1", 0) >= 0;
        if (ok_)
            thread_ = std::thread([this] {
                // Processes messages until none is pending, then waits up to 50 ms (the timeout is
                // in microseconds), so stop_ is seen within about that time.
                while (!stop_) {
                    if (sd_bus_process(bus_, nullptr) == 0)
                        sd_bus_wait(bus_, 50 * 1000);
                }
            });
    }
    // The thread is joined before the bus is closed, so its loop never touches a closed bus.
    ~FakeLogind()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        sd_bus_flush_close_unref(bus_);
        if (readEnd >= 0)
            close(readEnd);
    }
    bool ok() const { return ok_; }

    // Written on the bus thread and read by the test after its own call has returned; only calls
    // is atomic.
    std::atomic<int> calls{0};
    std::string what, mode;
    int readEnd = -1;

private:
    // Reads the four string arguments, makes a pipe and replies with its write end as a
    // descriptor; a failing pipe2 returns -errno, which sd-bus turns into an error reply.
    static int Inhibit(sd_bus_message *m, void *userdata, sd_bus_error *)
    {
        auto *self = static_cast<FakeLogind *>(userdata);
        const char *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
        sd_bus_message_read(m, "ssss", &what, &who, &why, &mode);
        int p[2];
        if (pipe2(p, O_CLOEXEC) != 0)
            return -errno;
        self->what = what;
        self->mode = mode;
        self->readEnd = p[0];
        /* Counted before replying: the caller may look as soon as its call returns. */
        self->calls++;
        int r = sd_bus_reply_method_return(m, "h", p[1]); /* sends a copy */
        // Once the reply carries its copy, the keeper's descriptor is the last write end, so the
        // read end sees end of file exactly when the keeper closes it.
        close(p[1]);
        return r;
    }
    // One unprivileged method: Inhibit, four strings in, a file descriptor out.
    static constexpr sd_bus_vtable kVtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Inhibit", "ssss", "h", Inhibit, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END};

    sd_bus *bus_ = nullptr;
    bool ok_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

/* 1: the inhibitor's other end is closed; 0: still held. */
int PipeEnded(int readEnd)
{
    // Waits up to 200 ms; a timeout means the write end is still held, and only a read of 0 bytes
    // (end of file) returns 1.
    pollfd p{readEnd, POLLIN, 0};
    if (poll(&p, 1, 200) <= 0)
        return 0;
    char c;
    return read(readEnd, &c, 1) == 0 ? 1 : 0;
}

// Runs a private system-type dbus-daemon in a temporary directory and checks that two Starts make
// one Inhibit call for "idle:sleep" in "block" mode and that Stop closes the descriptor it
// received.
TEST(ScreenKeeperBusTest, HoldsTheLogindInhibitorWhileStarted)
{
    // Without the daemon binary the test is skipped, not failed.
    if (access("/usr/bin/dbus-daemon", X_OK) != 0)
        GTEST_SKIP() << "dbus-daemon is not installed";
    char dir[] = "/tmp/handset-bus-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string socket = std::string(dir) + "/system_bus_socket";
    std::string config = std::string(dir) + "/bus.conf";
    // The policy lets any user connect, own any name and send or receive anything, so FakeLogind
    // can take the login1 name.
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig><type>system</type><listen>unix:path="
                          << socket
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                             "<allow user=\"*\"/><allow own=\"*\"/><allow send_destination=\"*\"/>"
                             "<allow receive_sender=\"*\"/></policy></busconfig>\n";
    /* The daemon prints its address once it listens: reading it is the wait. */
    int ready[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    std::string configArg = "--config-file=" + config;
    pid_t daemon = fork();
    if (daemon == 0) {
        // --print-address=3 writes to descriptor 3 in the child. If pipe2 already returned 3, dup2
        // onto itself would keep close-on-exec, so the flag is cleared directly.
        if (ready[1] == 3)
            fcntl(3, F_SETFD, 0);
        else
            dup2(ready[1], 3);
        execl("/usr/bin/dbus-daemon", "dbus-daemon", "--nofork", "--nopidfile", "--print-address=3",
              configArg.c_str(), static_cast<char *>(nullptr));
        // Reached only if execl fails.
        _exit(127);
    }
    // With the parent's write copy closed, read returns 0 if the daemon exits without printing,
    // and the loop ends.
    close(ready[1]);
    std::string printed;
    char buffer[256];
    ssize_t n;
    while (printed.find('\n') == std::string::npos && (n = read(ready[0], buffer, sizeof buffer)) > 0)
        printed.append(buffer, size_t(n));
    close(ready[0]);
    ASSERT_NE(printed.find('\n'), std::string::npos) << "dbus-daemon did not start";
    // Built from the socket path in the config; the printed address is only used as a readiness
    // signal.
    std::string address = "unix:path=" + socket;
    setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
    {
        FakeLogind logind(address);
        ASSERT_TRUE(logind.ok());
        // The same singleton the earlier test used.
        ScreenKeeper *keeper = ScreenKeeper::sharedInstance();
        keeper->Start();
        keeper->Start();
        // The second Start while started makes no second call.
        EXPECT_EQ(logind.calls.load(), 1);
        EXPECT_EQ(logind.what, "idle:sleep");
        EXPECT_EQ(logind.mode, "block");
        ASSERT_GE(logind.readEnd, 0);
        EXPECT_EQ(PipeEnded(logind.readEnd), 0) << "inhibitor not held";
        keeper->Stop();
        // 1 here means the keeper closed its copy of the write end on Stop.
        EXPECT_EQ(PipeEnded(logind.readEnd), 1) << "inhibitor not released";
        EXPECT_FALSE(keeper->InStartStatus());
    }
    // The FakeLogind has already been destroyed at the end of its scope, before the daemon is
    // stopped.
    kill(daemon, SIGTERM);
    waitpid(daemon, nullptr, 0);
    // Unset so later tests in the process do not see this bus.
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    std::remove(config.c_str());
    std::remove(socket.c_str());
    rmdir(dir);
}

} // namespace
