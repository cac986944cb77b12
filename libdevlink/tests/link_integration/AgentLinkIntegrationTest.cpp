// The agent link end to end: the agent from service.apk running inside the
// phone simulator, reached through the real adb forward.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "AgentOnPhone.h"

namespace fs = std::filesystem;

namespace {

// Runs the file and media channels against the agent on a simulated phone and checks what the
// client reads back. The suite starts one AgentOnPhone for all its tests. Before that, it seeds
// the phone's storage with known files: 50 MiB of seeded pseudo-random bytes, a file with no
// permissions, a camera image with its thumbnail, and a short movie. The file tests read the big
// file back and compare it with the copy kept in big_, and the media test deletes its image and
// then adds it again. A separate test starts its own phone from a named profile and checks that
// phone's listings.
constexpr const char *kBigFile = "/sdcard/Download/big.bin";
constexpr size_t kBigSize = 50u << 20;
constexpr const char *kLockedFile = "/data/data/com.example.locked/databases/secret.db";

// Builds the smallest movie with a readable length: a 16-byte ftyp box, then a moov box that holds
// only an mvhd box, with all sizes big-endian. The mvhd body is version and flags, 8 bytes of
// times, the timescale, the duration and 80 zero bytes. With timescale 1000 and duration 93500 the
// length is 93.5 seconds, which the listing test expects to read as 93.
std::string movieWithMvhd(uint32_t timescale, uint32_t duration) {
    auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    const std::string mvhd = be32(0) + std::string(8, '\0') + be32(timescale) + be32(duration) + std::string(80, '\0');
    const std::string mvhdBox = be32(uint32_t(mvhd.size() + 8)) + "mvhd" + mvhd;
    return be32(16) + "ftypisom" + be32(0) + be32(uint32_t(mvhdBox.size() + 8)) + "moov" + mvhdBox;
}

// Creates any missing parent directories and sets the mode only after writing, so a file can be
// filled and still end up with mode 0000.
void writeFile(const std::string &path, const std::string &bytes, mode_t mode = 0644) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    chmod(path.c_str(), mode);
}

class AgentLinkIntegrationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The fixture's small phone, with the test's own files added.
        phonesim::PhoneOptions options;
        // Set only once everything is up, so a failed start fails each test.
        auto agent = std::make_unique<AgentOnPhone>(options);
        auto &phone = agent->phone();
        // Filled 8 bytes at a time from a generator seeded with 42; 50 MiB divides evenly by 8, so
        // every byte is set.
        big_ = new std::string(kBigSize, '\0');
        std::mt19937_64 random(42);
        for (size_t i = 0; i + 8 <= big_->size(); i += 8) {
            const uint64_t word = random();
            std::memcpy(big_->data() + i, &word, 8);
        }
        writeFile(phone.hostPath(kBigFile), *big_);
        writeFile(phone.hostPath(kLockedFile), "private", 0000);
        writeFile(phone.hostPath("/sdcard/DCIM/Camera/IT_0001.jpg"), std::string(1234, 'j'));
        writeFile(phone.hostPath("/sdcard/DCIM/.thumbnails/IT_0001.jpg"), "thumb");
        writeFile(phone.hostPath("/sdcard/Movies/IT_clip.mp4"), movieWithMvhd(1000, 93500));
        agent->start();
        agent_ = agent.release();
    }
    static void TearDownTestSuite() {
        delete agent_;
        delete big_;
    }
    // If the suite setup threw, agent_ is still null, and this fails each test instead of letting
    // it dereference the pointer.
    void SetUp() override { ASSERT_NE(agent_, nullptr); }

    static AgentOnPhone *agent_;
    static std::string *big_;
};
AgentOnPhone *AgentLinkIntegrationTest::agent_;
std::string *AgentLinkIntegrationTest::big_;

TEST_F(AgentLinkIntegrationTest, Pulls50MiBWholeAndSeeksAndTells) {
    ConnectionPtr files = agent_->files();
    ASSERT_TRUE(files);
    NFCFileRef *file = nullptr;
    ASSERT_EQ(NFCFileRefOpen(files.get(), kBigFile, "rb", &file), 0u);

    // The size, the way the device core learns it.
    ASSERT_EQ(NFCFileRefSeek(files.get(), file, 0, NFC_SEEK_END), 0u);
    int64_t size = 0;
    ASSERT_EQ(NFCFileRefTell(files.get(), file, &size), 0u);
    EXPECT_EQ(size, static_cast<int64_t>(kBigSize));
    ASSERT_EQ(NFCFileRefSeek(files.get(), file, 4096, NFC_SEEK_SET), 0u);
    EXPECT_EQ(file->position, 4096);
    ASSERT_EQ(NFCFileRefSeek(files.get(), file, -96, NFC_SEEK_CUR), 0u);
    EXPECT_EQ(file->position, 4000);
    ASSERT_EQ(NFCFileRefSeek(files.get(), file, 0, NFC_SEEK_SET), 0u);

    // Reads in 16 MiB pieces: count goes in as the buffer size and comes back as the number of
    // bytes read, with 0 meaning end of file.
    std::vector<char> buffer(16u << 20);
    size_t pulled = 0;
    bool same = true;
    for (;;) {
        uint32_t count = static_cast<uint32_t>(buffer.size());
        ASSERT_EQ(NFCFileRefRead(files.get(), file, buffer.data(), &count), 0u);
        if (count == 0)
            break;
        // Stops the test before memcmp could read past the end of the reference copy if the agent
        // returned too many bytes.
        ASSERT_LE(pulled + count, kBigSize);
        same = same && std::memcmp(buffer.data(), big_->data() + pulled, count) == 0;
        pulled += count;
    }
    EXPECT_EQ(pulled, kBigSize);
    EXPECT_TRUE(same);
    EXPECT_EQ(file->position, static_cast<int64_t>(kBigSize));
    EXPECT_EQ(NFCFileRefClose(files.get(), file), 0u);
}

TEST_F(AgentLinkIntegrationTest, AFileTheAgentMayNotReadGivesErrnoAndTheChannelGoesOn) {
    ConnectionPtr files = agent_->files();
    ASSERT_TRUE(files);
    NFCFileRef *file = nullptr;
    EXPECT_EQ(NFCFileRefOpen(files.get(), kLockedFile, "rb", &file), uint32_t(EACCES));
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(NFCFileRefOpen(files.get(), "/data/data/none/databases/x.db", "rb", &file), uint32_t(ENOENT));
    // The failed opens report the agent's errno without setting the connection's error, so the
    // same connection can still open and read the big file.
    EXPECT_EQ(files->error, 0u);
    ASSERT_EQ(NFCFileRefOpen(files.get(), kBigFile, "rb", &file), 0u);
    char head[8];
    uint32_t count = sizeof head;
    ASSERT_EQ(NFCFileRefRead(files.get(), file, head, &count), 0u);
    EXPECT_EQ(count, 8u);
    EXPECT_EQ(std::memcmp(head, big_->data(), 8), 0);
    EXPECT_EQ(NFCFileRefClose(files.get(), file), 0u);
}

TEST_F(AgentLinkIntegrationTest, ListsThePhonesMedia) {
    ConnectionPtr media = agent_->media();
    ASSERT_TRUE(media);
    ASSERT_EQ(TestPing(media.get()), 0);

    MediaBean images{};
    uint32_t imageCount = 0;
    ASSERT_EQ(NMCListImages(media.get(), &images, &imageCount), 0u);
    std::set<std::string> paths;
    const MediaBean *ours = nullptr;
    for (const MediaBean *b = images.next; b != nullptr; b = b->next) {
        paths.insert(b->path);
        EXPECT_EQ(b->type, 1u);
        if (std::string(b->path) == "/sdcard/DCIM/Camera/IT_0001.jpg")
            ours = b;
    }
    // The two are equal only if the listing names no path twice.
    EXPECT_EQ(paths.size(), imageCount);
    ASSERT_NE(ours, nullptr);
    EXPECT_STREQ(ours->thumbPath, "/sdcard/DCIM/.thumbnails/IT_0001.jpg");
    EXPECT_EQ(ours->size, 1234);
    EXPECT_STREQ(ours->name, "IT_0001.jpg");
    MediaBeanFreeChain(&images);

    MediaBean videos{};
    uint32_t videoCount = 0;
    ASSERT_EQ(NMCListVideo(media.get(), &videos, &videoCount), 0u);
    bool found = false;
    for (const MediaBean *b = videos.next; b != nullptr; b = b->next)
        if (std::string(b->path) == "/sdcard/Movies/IT_clip.mp4") {
            found = true;
            // The 93.5 seconds in the movie header comes back as whole seconds.
            EXPECT_EQ(b->duration, 93);
            EXPECT_EQ(b->type, 3u);
        }
    EXPECT_TRUE(found);
    MediaBeanFreeChain(&videos);

    MediaBean music{};
    uint32_t musicCount = 0;
    EXPECT_EQ(NMCListMusics(media.get(), &music, &musicCount), 0u);
    MediaBeanFreeChain(&music);

    // The index: a removed image leaves the listing.
    EXPECT_EQ(NMCDelImage(media.get(), "/sdcard/DCIM/Camera/IT_0001.jpg"), 0u);
    ASSERT_EQ(NMCListImages(media.get(), &images, &imageCount), 0u);
    for (const MediaBean *b = images.next; b != nullptr; b = b->next)
        EXPECT_STRNE(b->path, "/sdcard/DCIM/Camera/IT_0001.jpg");
    MediaBeanFreeChain(&images);
    // Adds the image back so the other tests on the shared phone still find it.
    EXPECT_EQ(NMCAddImage(media.get(), "/sdcard/DCIM/Camera/IT_0001.jpg"), 0u);
}

} // namespace

namespace {

// The demo phone's own media, made by real encoders: every kind is listed
// with its size and type, videos with their length, and any thumbnail named
// exists on the phone.
TEST(AgentLinkDemoPhoneTest, ListsTheDemoPhonesMedia) {
    phonesim::PhoneOptions options;
    options.profile = "xiaomi-10";
    AgentOnPhone agent(options);
    agent.start();
    ConnectionPtr media = agent.media();
    ASSERT_TRUE(media);

    MediaBean images{};
    uint32_t imageCount = 0;
    ASSERT_EQ(NMCListImages(media.get(), &images, &imageCount), 0u);
    EXPECT_GT(imageCount, 0u);
    for (const MediaBean *b = images.next; b != nullptr; b = b->next) {
        EXPECT_EQ(b->type, 1u) << b->path;
        EXPECT_GT(b->size, 0) << b->path;
        EXPECT_TRUE(fs::exists(agent.phone().hostPath(b->path))) << b->path;
        // An empty thumbnail path means none is named, so only the named thumbnails are checked on
        // the host.
        if (b->thumbPath[0] != '\0') {
            EXPECT_TRUE(fs::exists(agent.phone().hostPath(b->thumbPath))) << b->thumbPath;
        }
    }
    MediaBeanFreeChain(&images);

    MediaBean videos{};
    uint32_t videoCount = 0;
    ASSERT_EQ(NMCListVideo(media.get(), &videos, &videoCount), 0u);
    EXPECT_GT(videoCount, 0u);
    for (const MediaBean *b = videos.next; b != nullptr; b = b->next) {
        EXPECT_EQ(b->type, 3u) << b->path;
        // Only .mp4 files are required to have a length of at least one second.
        if (std::string(b->path).size() > 4 && std::string(b->path).substr(std::string(b->path).size() - 4) == ".mp4") {
            EXPECT_GE(b->duration, 1) << b->path;
        }
    }
    MediaBeanFreeChain(&videos);

    MediaBean music{};
    uint32_t musicCount = 0;
    ASSERT_EQ(NMCListMusics(media.get(), &music, &musicCount), 0u);
    EXPECT_GT(musicCount, 0u);
    for (const MediaBean *b = music.next; b != nullptr; b = b->next)
        EXPECT_EQ(b->type, 2u) << b->path;
    MediaBeanFreeChain(&music);
}

} // namespace
