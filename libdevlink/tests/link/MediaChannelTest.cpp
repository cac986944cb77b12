// Media listings: decoding and the list, add and delete requests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptedPeer.h"
#include "devlink/devlink.h"

namespace {

// Checks the media channel client against a ScriptedPeer that plays back canned answers. Raw
// listing bytes are decoded into a chain of MediaBean records hanging off a head node. Each list,
// add and delete call is checked for the command it sends and for the result and count it returns.
// The record helper builds listing bytes in the wire layout, and Chain frees each decoded chain
// even when an assertion ends a test early. Each case uses its own peer, and its script is set
// before connect() starts it.
struct Free {
    void operator()(NetConnection *c) const { NetConnectionFree(c); }
};
using Connection = std::unique_ptr<NetConnection, Free>;
using P = ScriptedPeer;

// Lays out one record as the decoder reads it: a 4-byte type, the thumbnail path with its NUL, an
// 8-byte duration, the path with its NUL, an 8-byte size, and the name with its NUL, all integers
// in host byte order. With every text empty that is 4+1+8+1+8+1 = 23 bytes.
std::string record(uint32_t type, const std::string &thumb, int64_t duration, const std::string &path, int64_t size,
                   const std::string &name) {
    return P::u32(type) + thumb + '\0' + P::i64(duration) + path + '\0' + P::i64(size) + name + '\0';
}

// The head node holds no record of its own: decoded records start at head.next, and the destructor
// hands the head to MediaBeanFreeChain.
struct Chain {
    MediaBean head{};
    ~Chain() { MediaBeanFreeChain(&head); }
    std::vector<const MediaBean *> items() const {
        std::vector<const MediaBean *> out;
        for (const MediaBean *b = head.next; b != nullptr; b = b->next)
            out.push_back(b);
        return out;
    }
};

TEST(MediaBeanTest, DecodesListings) {
    const std::string one = record(1, "/t/a.jpg", 0, "/sdcard/DCIM/a.jpg", 1234, "a.jpg");
    const std::string two = record(3, "", 61, "/sdcard/Movies/v.mp4", 5, "v.mp4");
    const std::string empty = record(0, "", 0, "", 0, "");
    const struct {
        const char *what;
        std::string bytes;
        int records;
    } cases[] = {
        {"empty listing", "", 0},
        {"one record with empty texts is 23 bytes", empty, 1},
        {"two records", one + two, 2},
        {"last record cut in its name", one + two.substr(0, two.size() - 3), 1},
        {"last record cut before its size", one + two.substr(0, 4 + 1 + 8 + 21 + 4), 1},
        {"a text without its NUL", P::u32(1) + "no terminator", 0},
        {"three bytes", "abc", 0},
    };
    ASSERT_EQ(empty.size(), 23u);
    // Every case expects the returned count to equal the number of chained records, so a truncated
    // or malformed record must not be linked at all. In the cut-size case the second record keeps
    // 4 bytes of type, 1 thumbnail NUL, 8 of duration and 21 for its 20-character path with NUL,
    // then only 4 of its 8 size bytes.
    for (const auto &c : cases) {
        Chain chain;
        EXPECT_EQ(ParseMediaBeanFromBytes(&chain.head, c.bytes.data(), c.bytes.size()), c.records) << c.what;
        EXPECT_EQ(chain.items().size(), static_cast<size_t>(c.records)) << c.what;
    }

    Chain chain;
    const std::string both = one + two;
    ASSERT_EQ(ParseMediaBeanFromBytes(&chain.head, both.data(), both.size()), 2);
    const auto items = chain.items();
    EXPECT_EQ(items[0]->type, 1u);
    EXPECT_STREQ(items[0]->thumbPath, "/t/a.jpg");
    EXPECT_STREQ(items[0]->path, "/sdcard/DCIM/a.jpg");
    EXPECT_EQ(items[0]->size, 1234);
    EXPECT_STREQ(items[0]->name, "a.jpg");
    EXPECT_EQ(items[1]->type, 3u);
    EXPECT_STREQ(items[1]->thumbPath, "");
    EXPECT_EQ(items[1]->duration, 61);
    EXPECT_EQ(items[1]->next, nullptr);
    // A second decode appends behind what is there.
    ASSERT_EQ(ParseMediaBeanFromBytes(&chain.head, one.data(), one.size()), 1);
    EXPECT_EQ(chain.items().size(), 3u);
}

TEST(MediaChannelTest, ListRequestsAndAnswers) {
    const std::string listing = record(1, "", 0, "/sdcard/DCIM/a.jpg", 3, "a.jpg") + record(1, "", 0, "/sdcard/DCIM/b.jpg", 4, "b.jpg");
    const struct {
        const char *what;
        std::string answer;
        uint32_t expected;
        uint32_t count;
    } cases[] = {
        {"two items", P::answer(104, 0, listing, false), 0, 2},
        {"empty", P::answer(104, 0, "", false), 0, 0},
        {"agent error: count untouched", P::answer(104, 13, "", false), 13, 77},
        {"wrong magic", P::answer(104, 0, listing, false, 0x1), DEVLINK_ERR_BAD_MAGIC, 77},
        {"listing cut short", P::answer(104, 0, listing, false, DEVICEWIRE_MAGIC, 10), DEVLINK_ERR_SHORT_PAYLOAD, 77},
    };
    for (const auto &c : cases) {
        ScriptedPeer peer;
        // The request is a bare 20-byte header, and the answers carry no CRC. In the cut case the
        // header claims 10 bytes more than the listing that is sent, and the hang-up leaves those
        // bytes missing.
        peer.expect(20).send(c.answer).hangUp();
        Connection conn(peer.connect());
        Chain chain;
        // Preset to 77 so the error cases can show that the count is left as it was.
        uint32_t count = 77;
        EXPECT_EQ(NMCListImages(conn.get(), &chain.head, &count), c.expected) << c.what;
        EXPECT_EQ(count, c.count) << c.what;
        // Records are chained only on success, one per counted item.
        EXPECT_EQ(chain.items().size(), c.expected == 0 ? c.count : 0u) << c.what;
        PacketHeader request;
        std::memcpy(&request, peer.finish().data(), sizeof request);
        EXPECT_EQ(request.command, 104u) << c.what;
    }
}

TEST(MediaChannelTest, CommandsOfEachKind) {
    using List = uint32_t (*)(NetConnection *, MediaBean *, uint32_t *);
    using Change = uint32_t (*)(NetConnection *, const char *);
    const struct {
        List list;
        Change add, del;
        uint32_t base;
    } kinds[] = {
        {NMCListMusics, NMCAddMusic, NMCDelMusic, 101},
        {NMCListImages, NMCAddImage, NMCDelImage, 104},
        {NMCListVideo, NMCAddIVideo, NMCDelIVideo, 107},
    };
    for (const auto &k : kinds) {
        const std::string path = "/sdcard/x";
        ScriptedPeer peer;
        // Each kind uses three consecutive commands: base to list, base + 1 to add and base + 2 to
        // delete. The add and delete requests are a header plus the 9-byte path, and the delete
        // answer carries result 2, which the call must return unchanged.
        peer.expect(20).send(P::answer(k.base, 0, "", false))
            .expect(20 + path.size()).send(P::answer(k.base + 1, 0, "", false))
            .expect(20 + path.size()).send(P::answer(k.base + 2, 2, "", false));
        Connection conn(peer.connect());
        Chain chain;
        uint32_t count = 1;
        EXPECT_EQ(k.list(conn.get(), &chain.head, &count), 0u);
        EXPECT_EQ(k.add(conn.get(), path.c_str()), 0u);
        EXPECT_EQ(k.del(conn.get(), path.c_str()), 2u);
        const std::string sent = peer.finish();
        PacketHeader h[3];
        std::memcpy(&h[0], sent.data(), 20);
        std::memcpy(&h[1], sent.data() + 20, 20);
        // The third header starts after two headers and the add request's path: 20 + 20 + 9 = 49.
        std::memcpy(&h[2], sent.data() + 40 + path.size(), 20);
        EXPECT_EQ(h[0].command, k.base);
        EXPECT_EQ(h[1].command, k.base + 1);
        EXPECT_EQ(h[1].length, path.size()); // the path goes without its NUL
        EXPECT_EQ(sent.substr(40, path.size()), path);
        EXPECT_EQ(h[2].command, k.base + 2);
    }
}

TEST(MediaChannelTest, FailedConnectionReturnsStoredError) {
    ScriptedPeer peer;
    peer.hangUp();
    Connection conn(peer.connect());
    // An error already stored on the connection is returned by both list and add, and the list
    // leaves count as it was.
    conn->error = 104;
    MediaBean head{};
    uint32_t count = 9;
    EXPECT_EQ(NMCListVideo(conn.get(), &head, &count), 104u);
    EXPECT_EQ(count, 9u);
    EXPECT_EQ(NMCAddImage(conn.get(), "/a"), 104u);
}

} // namespace
