// The connection, its sticky error, the ping and the checksum.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "ScriptedPeer.h"
#include "devlink/devlink.h"

namespace {

struct Free {
    void operator()(NetConnection *c) const { NetConnectionFree(c); }
};
using Connection = std::unique_ptr<NetConnection, Free>;

TEST(ChecksumTest, KnownValues) {
    EXPECT_EQ(get_crc32("abc", 3, 0), 0xCA6598D0u);
    EXPECT_EQ(get_crc32("", 0, 0), 0u);
    EXPECT_EQ(get_crc32(nullptr, 0, 0x1234u), 0x1234u);
    // A running checksum over pieces equals the one over the whole.
    EXPECT_EQ(get_crc32("c", 1, get_crc32("ab", 2, 0)), 0xCA6598D0u);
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
        EXPECT_EQ(ping.magic, DEVLINK_PACKET_MAGIC);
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

} // namespace
