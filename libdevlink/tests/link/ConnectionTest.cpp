// The connection, its sticky error, the ping and the checksum.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ScriptedPeer.h"
#include "devicetrace/DeviceTrace.h"
#include "devlink/devlink.h"

namespace {

struct Free {
    void operator()(NetConnection *c) const { NetConnectionFree(c); }
};
using Connection = std::unique_ptr<NetConnection, Free>;
using P = ScriptedPeer;

TEST(ChecksumTest, KnownValues) {
    EXPECT_EQ(get_crc32("abc", 3, 0), 0xCA6598D0u);
    EXPECT_EQ(get_crc32("", 0, 0), 0u);
    EXPECT_EQ(get_crc32(nullptr, 0, 0x1234u), 0x1234u);
    // A running checksum over pieces equals the one over the whole.
    EXPECT_EQ(get_crc32("c", 1, get_crc32("ab", 2, 0)), 0xCA6598D0u);
}

void collectText(void *texts, const char *text) { static_cast<std::vector<std::string> *>(texts)->push_back(text); }

TEST(TraceTest, SinkTakesTheTextsAndNoSinkGivesThemBackToStandardOutput) {
    std::vector<std::string> texts;
    DevlinkSetTraceSink(collectText, &texts);
    EXPECT_EQ(NetConnectionOpen("not-an-address", 9), nullptr);
    DevlinkSetTraceSink(nullptr, nullptr);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind("inet_pton: ", 0), 0u) << texts[0];
    EXPECT_EQ(texts[0].back(), '\n');

    testing::internal::CaptureStdout();
    EXPECT_EQ(NetConnectionOpen("not-an-address", 9), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), texts[0]);
}

void printThrough(devicetrace::DeviceTrace &trace, const char *format, ...) {
    va_list args;
    va_start(args, format);
    trace.print(devicetrace::DeviceTrace::Stream::Output, format, args);
    va_end(args);
}

TEST(TraceTest, TextsLongerThanTheLineBufferArriveWhole) {
    devicetrace::DeviceTrace trace;
    std::vector<std::string> texts;
    trace.setSink(collectText, &texts);
    const std::string path(3000, 'p');
    printThrough(trace, "open(%s) %d\n", path.c_str(), 7);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "open(" + path + ") 7\n");
}

TEST(ConnectionTest, OpenRecordsHostAndPortAndRefusesBadTargets) {
    ScriptedPeer peer;
    peer.hangUp();
    Connection conn(peer.connect());
    ASSERT_TRUE(conn);
    EXPECT_STREQ(conn->host, "127.0.0.1");
    EXPECT_EQ(conn->port, peer.port());
    EXPECT_EQ(conn->error, 0u);
    EXPECT_GE(conn->socket, 0);

    EXPECT_EQ(NetConnectionOpen("not-an-address", 10240), nullptr);
    // A long host text is refused, and never overruns the 32-byte field.
    EXPECT_EQ(NetConnectionOpen("127.0.0.1.127.0.0.1.127.0.0.1.127.0.0.1.127", 10240), nullptr);
    EXPECT_EQ(NetConnectionOpen(nullptr, 10240), nullptr);
    // A port nobody listens on: connect is refused.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof where;
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr *>(&where), sizeof where), 0);
    getsockname(probe, reinterpret_cast<sockaddr *>(&where), &length);
    close(probe);
    EXPECT_EQ(NetConnectionOpen("127.0.0.1", ntohs(where.sin_port)), nullptr);
    EXPECT_EQ(NetConnectionSetTimeout(conn.get(), 5), 0);
}

TEST(ConnectionTest, PingAnswers) {
    const struct {
        const char *what;
        std::string answer;
        int expected;
    } cases[] = {
        {"ready", std::string("\x00\x00\x00\x01", 4), 0},
        {"reversed", std::string("\x01\x00\x00\x00", 4), -4},
        {"short then closed", std::string("\x00\x00", 2), -4},
        {"nothing then closed", std::string(), -4},
    };
    for (const auto &c : cases) {
        ScriptedPeer peer;
        peer.expect(20).send(c.answer).hangUp();
        Connection conn(peer.connect());
        ASSERT_TRUE(conn) << c.what;
        EXPECT_EQ(TestPing(conn.get()), c.expected) << c.what;
        const std::string sent = peer.finish();
        ASSERT_EQ(sent.size(), 20u) << c.what;
        PacketHeader ping;
        std::memcpy(&ping, sent.data(), sizeof ping);
        EXPECT_EQ(ping.magic, DEVICEWIRE_MAGIC);
        EXPECT_EQ(ping.length | ping.command | ping.crc | ping.result, 0u);
    }
}

TEST(ConnectionTest, PingOnAFailedConnection) {
    ScriptedPeer peer;
    peer.hangUp();
    Connection conn(peer.connect());
    ASSERT_TRUE(conn);
    conn->error = 104;
    EXPECT_EQ(TestPing(conn.get()), -2);
}

TEST(ConnectionTest, AFailedReceiveIsStickyAndCloseClearsIt) {
    ScriptedPeer peer;
    peer.send("ab").hangUp();
    Connection conn(peer.connect());
    ASSERT_TRUE(conn);
    char buffer[8];
    EXPECT_EQ(NetConnectionRecv(conn.get(), buffer, sizeof buffer, 0), 2); // bytes done before the end
    EXPECT_EQ(conn->error, 22u);                                           // peer closed: no system error
    EXPECT_EQ(NetConnectionSend(conn.get(), "x", 1, 0), -1);
    EXPECT_EQ(NetConnectionRecv(conn.get(), buffer, 1, 0), -1);
    EXPECT_EQ(NetConnectionSend(conn.get(), "x", 0, 0), -1);

    NetConnectionClose(conn.get());
    EXPECT_EQ(conn->error, 0u);
    EXPECT_EQ(conn->reserved[0] | conn->reserved[1], 0u);
    // The socket is gone, so the next send fails at the socket and sticks.
    EXPECT_EQ(NetConnectionSend(conn.get(), "x", 1, 0), 0);
    EXPECT_EQ(conn->error, static_cast<uint32_t>(EBADF));
    NetConnectionClose(nullptr);
}

TEST(ConnectionTest, CloseWakesAThreadBlockedInReceive) {
    ScriptedPeer peer;
    peer.expect(1); // holds the connection open until the client side shuts it
    Connection conn(peer.connect());
    ASSERT_TRUE(conn);
    ssize_t got = 99;
    std::thread reader([&] {
        char byte;
        got = NetConnectionRecv(conn.get(), &byte, 1, 0);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    NetConnectionClose(conn.get());
    reader.join();
    EXPECT_LE(got, 0);
}

// Counts the calls of the calling thread's wait callback; answers non-zero
// (give up) from call number `stopAt` on.
struct WaitLog {
    int calls = 0;
    int stopAt = 0; // 0: never
    static int Callback(void *context) {
        auto *log = static_cast<WaitLog *>(context);
        ++log->calls;
        return log->stopAt != 0 && log->calls >= log->stopAt ? 1 : 0;
    }
};

// Installs a wait callback for the calling thread for one scope.
class ThreadWait {
public:
    explicit ThreadWait(WaitLog *log) { NetConnectionSetThreadWaitCallback(WaitLog::Callback, log); }
    ~ThreadWait() { NetConnectionSetThreadWaitCallback(nullptr, nullptr); }
};

uint32_t readOnce(NetConnection *conn, uint32_t count = 100) {
    NFCFileRef file{3, 0};
    std::string buffer(count, '\0');
    return NFCFileRefRead(conn, &file, buffer.data(), &count);
}

TEST(ConnectionTest, AStalledPeerEndsAReceiveAtTheTimeout) {
    ScriptedPeer peer;
    peer.expect(36).fallSilent(); // takes the read request, never answers
    Connection conn(peer.connect());
    ASSERT_TRUE(conn);
    EXPECT_EQ(NetConnectionSetTimeout(conn.get(), 1), 0);
    EXPECT_EQ(readOnce(conn.get()), static_cast<uint32_t>(ETIMEDOUT));
    EXPECT_EQ(conn->error, static_cast<uint32_t>(ETIMEDOUT)); // sticky like any failed transfer
    EXPECT_EQ(NetConnectionSetTimeout(nullptr, 1), EINVAL);
}

TEST(ConnectionTest, APeerThatStopsReadingEndsASendAtTheTimeout) {
    ScriptedPeer peer;
    peer.stopReadingUntilReleased(); // the socket buffers fill
    Connection conn(peer.connect());
    ASSERT_TRUE(conn);
    ASSERT_EQ(NetConnectionSetTimeout(conn.get(), 1), 0);
    const std::string data(64u << 20, 'w');
    NFCFileRef file{3, 0};
    EXPECT_EQ(NFCFileRefWrite(conn.get(), &file, data.data(), static_cast<uint32_t>(data.size())),
              static_cast<uint32_t>(ETIMEDOUT));
    peer.release();
}

TEST(ConnectionTest, ASlowButLivePeerIsNotCutOff) {
    // Every gap is well below the timeout; all of them together exceed it.
    const std::string payload(600, 'p');
    ScriptedPeer peer;
    peer.expect(36).pause(400).send(P::answer(3, 0, "", false, DEVICEWIRE_MAGIC, 600));
    for (int piece = 0; piece < 6; ++piece)
        peer.pause(400).send(payload.substr(piece * 100, 100));
    Connection conn(peer.connect());
    ASSERT_TRUE(conn);
    ASSERT_EQ(NetConnectionSetTimeout(conn.get(), 2), 0);
    NFCFileRef file{3, 0};
    std::string buffer(1000, '\0');
    uint32_t count = 1000;
    ASSERT_EQ(NFCFileRefRead(conn.get(), &file, buffer.data(), &count), 0u);
    EXPECT_EQ(buffer.substr(0, count), payload);
}

TEST(ConnectionTest, TheWaitCallbackIsAskedWhileThePeerIsSilentAndCanGiveUp) {
    const struct {
        const char *what;
        int timeout; // seconds, 0 for none
        int stopAt;
        uint32_t expected;
    } cases[] = {
        {"given up, no timeout", 0, 2, static_cast<uint32_t>(ECANCELED)},
        {"given up before the timeout", 4, 1, static_cast<uint32_t>(ECANCELED)},
        {"asked until the timeout", 2, 0, static_cast<uint32_t>(ETIMEDOUT)},
    };
    for (const auto &c : cases) {
        ScriptedPeer peer;
        peer.expect(36).fallSilent();
        Connection conn(peer.connect());
        ASSERT_TRUE(conn) << c.what;
        ASSERT_EQ(NetConnectionSetTimeout(conn.get(), c.timeout), 0) << c.what;
        WaitLog log;
        log.stopAt = c.stopAt;
        {
            ThreadWait wait(&log);
            EXPECT_EQ(readOnce(conn.get()), c.expected) << c.what;
        }
        if (c.stopAt != 0)
            EXPECT_EQ(log.calls, c.stopAt) << c.what;
        else
            EXPECT_GE(log.calls, 1) << c.what;
        EXPECT_EQ(conn->error, c.expected) << c.what;
    }
}

TEST(ConnectionTest, TheWaitCallbackBelongsToTheThreadThatSetIt) {
    ScriptedPeer peer;
    peer.expect(36).fallSilent();
    Connection conn(peer.connect());
    ASSERT_TRUE(conn);
    ASSERT_EQ(NetConnectionSetTimeout(conn.get(), 2), 0);
    WaitLog log;
    log.stopAt = 1;
    ThreadWait wait(&log); // set here, not on the reading thread
    uint32_t result = 0;
    std::thread reader([&] { result = readOnce(conn.get()); });
    reader.join();
    EXPECT_EQ(result, static_cast<uint32_t>(ETIMEDOUT));
    EXPECT_EQ(log.calls, 0);
}

} // namespace
