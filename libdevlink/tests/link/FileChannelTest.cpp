// The file channel against a scripted agent: request layouts, answers,
// framing faults and the sticky error.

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
using P = ScriptedPeer;

PacketHeader headerAt(const std::string &bytes, size_t at = 0) {
    PacketHeader header;
    std::memcpy(&header, bytes.data() + at, sizeof header);
    return header;
}

NFCFileRef *makeRef(uint32_t handle, int64_t position) {
    auto *ref = static_cast<NFCFileRef *>(DevlinkMalloc(sizeof(NFCFileRef)));
    ref->handle = handle;
    ref->position = position;
    return ref;
}

TEST(FileChannelTest, OpenSendsPathAndModeWithCrcAndTakesTheHandle) {
    ScriptedPeer peer;
    const std::string path = "/data/data/x/databases/a.db";
    const size_t requestSize = 20 + path.size() + 1 + 3;
    peer.expect(requestSize).send(P::answer(1, 0, P::u32(7)));
    Connection conn(peer.connect());
    NFCFileRef *file = nullptr;
    ASSERT_EQ(NFCFileRefOpen(conn.get(), path.c_str(), "rb", &file), 0u);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->handle, 7u);
    EXPECT_EQ(file->position, 0);
    const std::string sent = peer.finish();
    const PacketHeader request = headerAt(sent);
    const std::string payload = sent.substr(20);
    EXPECT_EQ(request.command, 1u);
    EXPECT_EQ(request.length, path.size() + 4);
    EXPECT_EQ(payload, path + std::string("\0rb\0", 4));
    EXPECT_EQ(request.crc, get_crc32(payload.data(), payload.size(), 0));
    DevlinkFree(file);
}

TEST(FileChannelTest, OpenFailures) {
    const struct {
        const char *what;
        std::string answer;
        uint32_t expected;
        bool connectionFails;
    } cases[] = {
        {"missing file: the phone's errno", P::answer(1, ENOENT, ""), ENOENT, false},
        {"wrong magic", P::answer(1, 0, P::u32(7), true, 0xDEADBEEF), DEVLINK_ERR_BAD_MAGIC, true},
        {"short payload", P::answer(1, 0, P::u32(7), true, DEVICEWIRE_MAGIC, 6), DEVLINK_ERR_SHORT_PAYLOAD, true},
        {"wrong crc", P::answer(1, 0, P::u32(7), false), DEVLINK_ERR_BAD_CRC, false},
        {"no header at all", "", 22u, true},
    };
    for (const auto &c : cases) {
        ScriptedPeer peer;
        peer.expect(20 + 8).send(c.answer).hangUp();
        Connection conn(peer.connect());
        NFCFileRef *file = makeRef(1, 1); // must come back as none
        NFCFileRef *keep = file;
        EXPECT_EQ(NFCFileRefOpen(conn.get(), "/a/b", "rb", &file), c.expected) << c.what;
        EXPECT_EQ(file, nullptr) << c.what;
        EXPECT_EQ(conn->error != 0, c.connectionFails) << c.what;
        DevlinkFree(keep);
    }
}

TEST(FileChannelTest, ReadCarriesPositionAndHandlesEndAndOverlongAnswers) {
    ScriptedPeer peer;
    peer.expect(36).send(P::answer(3, 0, "hello", false))   // 5 of 8 asked
        .expect(36).send(P::answer(3, 0, "", false))        // end of file
        .expect(36).send(P::answer(3, 0, "0123456789", false)) // more than the 4 asked
        .expect(36).send(P::answer(3, EIO, "", false));     // stream still in step
    Connection conn(peer.connect());
    NFCFileRef *file = makeRef(9, 100);
    char buffer[16] = {};
    uint32_t count = 8;
    ASSERT_EQ(NFCFileRefRead(conn.get(), file, buffer, &count), 0u);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_EQ(file->position, 105);
    count = 8;
    ASSERT_EQ(NFCFileRefRead(conn.get(), file, buffer, &count), 0u);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(file->position, 105);
    std::memset(buffer, '#', sizeof buffer);
    count = 4;
    ASSERT_EQ(NFCFileRefRead(conn.get(), file, buffer, &count), 0u);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(std::string(buffer, 5), "0123#"); // nothing past the count asked
    EXPECT_EQ(file->position, 109);
    count = 4;
    EXPECT_EQ(NFCFileRefRead(conn.get(), file, buffer, &count), uint32_t(EIO));
    EXPECT_EQ(file->position, 109);
    EXPECT_EQ(conn->error, 0u);

    const std::string sent = peer.finish();
    ASSERT_EQ(sent.size(), 4 * 36u);
    const PacketHeader first = headerAt(sent);
    EXPECT_EQ(first.command, 3u);
    EXPECT_EQ(first.length, 16u);
    EXPECT_EQ(first.crc, 0u);
    EXPECT_EQ(sent.substr(20, 16), P::u32(9) + P::i64(100) + P::u32(8));
    EXPECT_EQ(sent.substr(36 + 20, 16), P::u32(9) + P::i64(105) + P::u32(8));
    DevlinkFree(file);
}

// The peer answers only once both requests have arrived: reading ahead
// puts them on the wire together, and the answers come back in order.
TEST(FileChannelTest, ReadsAheadSendTheirRequestsBeforeTheAnswersAndTakeThemInOrder) {
    ScriptedPeer peer;
    peer.expect(2 * 36)
        .send(P::answer(3, 0, "first", false))
        .send(P::answer(3, EIO, "", false))
        .expect(36)
        .send(P::answer(3, 0, "dropped", false));
    Connection conn(peer.connect());
    NFCFileRef *file = makeRef(4, 10);
    NetConnectionLock(conn.get());
    ASSERT_EQ(NFCFileRefSendRead(conn.get(), file, 10, 5), 0u);
    ASSERT_EQ(NFCFileRefSendRead(conn.get(), file, 15, 5), 0u);
    char buffer[8] = {};
    uint32_t count = 5;
    ASSERT_EQ(NFCFileRefReceiveRead(conn.get(), buffer, &count), 0u);
    EXPECT_EQ(std::string(buffer, count), "first");
    count = 5;
    EXPECT_EQ(NFCFileRefReceiveRead(conn.get(), buffer, &count), uint32_t(EIO));
    ASSERT_EQ(NFCFileRefSendRead(conn.get(), file, 20, 7), 0u);
    uint32_t none = 0;
    EXPECT_EQ(NFCFileRefReceiveRead(conn.get(), nullptr, &none), 0u);
    EXPECT_EQ(none, 0u);
    NetConnectionUnlock(conn.get());
    EXPECT_EQ(file->position, 10); // the record's position is the caller's to move
    EXPECT_EQ(conn->error, 0u);

    const std::string sent = peer.finish();
    ASSERT_EQ(sent.size(), 3 * 36u);
    EXPECT_EQ(sent.substr(20, 16), P::u32(4) + P::i64(10) + P::u32(5));
    EXPECT_EQ(sent.substr(36 + 20, 16), P::u32(4) + P::i64(15) + P::u32(5));
    EXPECT_EQ(sent.substr(72 + 20, 16), P::u32(4) + P::i64(20) + P::u32(7));
    DevlinkFree(file);
}

// Answers taken in parts: each lands where its parts say, and whatever the
// caller does not take (bytes beyond the count asked, the payload of an
// error, parts dropped) is drained, so the next answer is read in step.
TEST(FileChannelTest, ReadAnswersTakenInPartsKeepTheStreamInStep) {
    const struct {
        const char *what;
        uint32_t asked;
        std::string answer;
        uint32_t begins; // the result of beginning the answer
        uint32_t left;   // the bytes it then carries for the caller
        std::string taken;
    } cases[] = {
        {"whole answer", 8, P::answer(3, 0, "abcdefgh", false), 0, 8, "abcdefgh"},
        {"more than asked", 6, P::answer(3, 0, "abcdefghij", false), 0, 6, "abcdef"},
        {"phone error with bytes", 8, P::answer(3, EIO, "junk", false), EIO, 0, ""},
        {"nothing asked, bytes sent", 0, P::answer(3, 0, "zz", false), 0, 0, ""},
        {"end of file", 8, P::answer(3, 0, "", false), 0, 0, ""},
    };
    for (const auto &c : cases) {
        ScriptedPeer peer;
        peer.expect(2 * 36).send(c.answer).send(P::answer(3, 0, "next", false));
        Connection conn(peer.connect());
        NFCFileRef *file = makeRef(2, 0);
        NetConnectionLock(conn.get());
        ASSERT_EQ(NFCFileRefSendRead(conn.get(), file, 0, c.asked), 0u) << c.what;
        ASSERT_EQ(NFCFileRefSendRead(conn.get(), file, c.asked, 4), 0u) << c.what;
        NFCReadAnswer answer;
        EXPECT_EQ(NFCFileRefReceiveReadBegin(conn.get(), c.asked, &answer), c.begins) << c.what;
        EXPECT_EQ(answer.left, c.left) << c.what;
        // In two parts where there is room for two; the first one dropped
        // when there is no room for more.
        std::string taken(answer.left, '\0');
        const uint32_t first = answer.left / 2;
        EXPECT_EQ(NFCFileRefReceiveReadPart(conn.get(), &answer, taken.data(), first), 0u) << c.what;
        EXPECT_EQ(NFCFileRefReceiveReadPart(conn.get(), &answer, taken.data() + first, answer.left + 1), 22u)
            << "more than the answer has left";
        EXPECT_EQ(NFCFileRefReceiveReadPart(conn.get(), &answer, taken.data() + first, answer.left), 0u) << c.what;
        EXPECT_EQ(taken, c.taken) << c.what;

        char next[4] = {};
        uint32_t count = 4;
        EXPECT_EQ(NFCFileRefReceiveRead(conn.get(), next, &count), 0u) << c.what;
        EXPECT_EQ(std::string(next, count), "next") << c.what << ": out of step";
        NetConnectionUnlock(conn.get());
        EXPECT_EQ(conn->error, 0u) << c.what;
        DevlinkFree(file);
    }

    // Dropped parts: the bytes are read and thrown away.
    ScriptedPeer peer;
    peer.expect(2 * 36).send(P::answer(3, 0, "0123456789", false)).send(P::answer(3, 0, "next", false));
    Connection conn(peer.connect());
    NFCFileRef *file = makeRef(2, 0);
    NetConnectionLock(conn.get());
    ASSERT_EQ(NFCFileRefSendRead(conn.get(), file, 0, 10), 0u);
    ASSERT_EQ(NFCFileRefSendRead(conn.get(), file, 10, 4), 0u);
    NFCReadAnswer answer;
    ASSERT_EQ(NFCFileRefReceiveReadBegin(conn.get(), 10, &answer), 0u);
    char part[3] = {};
    EXPECT_EQ(NFCFileRefReceiveReadPart(conn.get(), &answer, nullptr, 7), 0u);
    EXPECT_EQ(NFCFileRefReceiveReadPart(conn.get(), &answer, part, 3), 0u);
    EXPECT_EQ(std::string(part, 3), "789");
    char next[4] = {};
    uint32_t count = 4;
    EXPECT_EQ(NFCFileRefReceiveRead(conn.get(), next, &count), 0u);
    EXPECT_EQ(std::string(next, count), "next");
    NetConnectionUnlock(conn.get());
    DevlinkFree(file);
}

TEST(FileChannelTest, AShortReadAnswerFailsTheConnection) {
    ScriptedPeer peer;
    peer.expect(36).send(P::answer(3, 0, "abcd", false, DEVICEWIRE_MAGIC, 6)).hangUp();
    Connection conn(peer.connect());
    NFCFileRef *file = makeRef(1, 0);
    char buffer[16];
    uint32_t count = 16;
    EXPECT_EQ(NFCFileRefRead(conn.get(), file, buffer, &count), DEVLINK_ERR_SHORT_PAYLOAD);
    EXPECT_NE(conn->error, 0u);
    // Every later operation returns the stored error at once.
    int64_t position = 0;
    EXPECT_EQ(NFCFileRefTell(conn.get(), file, &position), conn->error);
    // Close returns the stored error and still releases the record.
    const uint32_t stored = conn->error;
    EXPECT_EQ(NFCFileRefClose(conn.get(), file), stored);
}

TEST(FileChannelTest, TellAndSeek) {
    const struct {
        const char *what;
        std::string answer;
        uint32_t expected;
        int64_t position;
    } tells[] = {
        {"position", P::answer(5, 0, P::i64(4096)), 0, 4096},
        {"wrong crc", P::answer(5, 0, P::i64(4096), false), DEVLINK_ERR_BAD_CRC, -1},
        {"phone error", P::answer(5, EBADF, ""), EBADF, -1},
        {"payload announced 10, sent 4", P::answer(5, 0, "abcd", true, DEVICEWIRE_MAGIC, 6), DEVLINK_ERR_SHORT_PAYLOAD, -1},
    };
    for (const auto &c : tells) {
        ScriptedPeer peer;
        peer.expect(24).send(c.answer).hangUp();
        Connection conn(peer.connect());
        NFCFileRef *file = makeRef(3, 0);
        int64_t position = -1;
        EXPECT_EQ(NFCFileRefTell(conn.get(), file, &position), c.expected) << c.what;
        EXPECT_EQ(position, c.position) << c.what;
        EXPECT_EQ(file->position, 0) << c.what;
        const std::string sent = peer.finish();
        EXPECT_EQ(headerAt(sent).crc, get_crc32(sent.data() + 20, 4, 0)) << c.what;
        DevlinkFree(file);
    }

    // Seek, then the record takes the told position (or the offset when the tell fails).
    ScriptedPeer peer;
    peer.expect(36).send(P::answer(6, 0, P::i64(0))).expect(24).send(P::answer(5, 0, P::i64(777)))
        .expect(36).send(P::answer(6, 0, P::i64(0))).expect(24).send(P::answer(5, EIO, ""))
        .expect(36).send(P::answer(6, EINVAL, ""));
    Connection conn(peer.connect());
    NFCFileRef *file = makeRef(3, 0);
    EXPECT_EQ(NFCFileRefSeek(conn.get(), file, 0, NFC_SEEK_END), 0u);
    EXPECT_EQ(file->position, 777);
    EXPECT_EQ(NFCFileRefSeek(conn.get(), file, 12, NFC_SEEK_SET), 0u);
    EXPECT_EQ(file->position, 12);
    EXPECT_EQ(NFCFileRefSeek(conn.get(), file, -5, NFC_SEEK_SET), uint32_t(EINVAL));
    EXPECT_EQ(file->position, 12);
    const std::string sent = peer.finish();
    EXPECT_EQ(sent.substr(20, 16), P::u32(3) + P::i64(0) + P::u32(2));
    EXPECT_EQ(headerAt(sent).crc, get_crc32(sent.data() + 20, 16, 0));
    DevlinkFree(file);
}

TEST(FileChannelTest, WriteCloseAndDelete) {
    ScriptedPeer peer;
    peer.expect(20 + 16 + 3).send(P::answer(4, 0, "")).expect(24).send(P::answer(2, 0, ""));
    Connection conn(peer.connect());
    NFCFileRef *file = makeRef(2, 10);
    EXPECT_EQ(NFCFileRefWrite(conn.get(), file, "xyz", 3), 0u);
    EXPECT_EQ(file->position, 13);
    EXPECT_EQ(NFCFileRefClose(conn.get(), file), 0u);
    const std::string sent = peer.finish();
    EXPECT_EQ(headerAt(sent).length, 19u);
    EXPECT_EQ(sent.substr(20, 19), P::u32(2) + P::i64(10) + P::u32(3) + "xyz");
    EXPECT_EQ(headerAt(sent, 39).command, 2u);

    int flag = 5;
    EXPECT_EQ(NFCFileRefDelete(conn.get(), "/sdcard/a.jpg", &flag), 0u);
    EXPECT_EQ(flag, 5);
}

} // namespace
