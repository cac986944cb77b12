// The agent's parts without sockets: phone paths under the root, modes,
// movie durations, the media listing, and the request loop fed from a buffer.

#include <gtest/gtest.h>

#include <atomic>
#include <malloc.h>
#include <new>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <climits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "FileService.h"
#include "MediaCatalogue.h"
#include "MediaDuration.h"
#include "PhonePath.h"
#include "RequestHandler.h"
#include "Wire.h"

namespace fs = std::filesystem;
using namespace agent;

// Bytes this test program holds through operator new, and the most it held
// since the last reset: what a request costs the agent in memory.
namespace heap {
// Tests, without sockets, the agent's path confinement, file handles, mode texts, MP4 durations,
// media listing and request loop. The global operator new and delete below route each allocation
// through the heap counters. This lets a test measure the peak and the leftover bytes that one
// connection costs. Connections are fed by ByteStream subclasses that serve a prepared buffer or
// make data up on demand, and that record what the agent writes. packet() builds requests, and
// answers() splits the replies back into headers and payloads.
std::atomic<int64_t> live{0};
std::atomic<int64_t> peak{0};

// Adds malloc_usable_size rather than the requested size, so live rises by exactly what give()
// later subtracts for the same block.
void *take(size_t size) {
    // malloc(0) may return null; asking for 1 byte keeps that from being taken as out of memory.
    void *block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        throw std::bad_alloc();
    const int64_t now = live += static_cast<int64_t>(malloc_usable_size(block));
    // compare_exchange_weak reloads seen when it fails, so the loop retries until peak is at least
    // now. With peak 100 and now 150, peak becomes 150; with peak 200, it stays 200.
    for (int64_t seen = peak.load(); now > seen && !peak.compare_exchange_weak(seen, now);) {
    }
    return block;
}
void give(void *block) {
    if (block == nullptr)
        return;
    live -= static_cast<int64_t>(malloc_usable_size(block));
    std::free(block);
}
// A new measurement starts from the bytes live now, not from zero.
void resetPeak() { peak = live.load(); }
} // namespace heap

// Replacing these global forms sends every plain and array new and delete in the program, the
// agent's code included, through heap.
void *operator new(size_t size) { return heap::take(size); }
void *operator new[](size_t size) { return heap::take(size); }
void operator delete(void *block) noexcept { heap::give(block); }
void operator delete[](void *block) noexcept { heap::give(block); }
void operator delete(void *block, size_t) noexcept { heap::give(block); }
void operator delete[](void *block, size_t) noexcept { heap::give(block); }

namespace {

// Each instance owns a fresh folder under /tmp, which its destructor deletes with everything in
// it.
class TempRoot {
public:
    TempRoot() {
        char pattern[] = "/tmp/agent-root-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TempRoot() { fs::remove_all(path_); }
    const std::string &path() const { return path_; }
    // The phone path is joined to the root as plain text, so it must start with '/'. The host path
    // of the written file is returned.
    std::string write(const std::string &phonePath, const std::string &bytes) const {
        const fs::path host = path_ + phonePath;
        fs::create_directories(host.parent_path());
        std::ofstream(host, std::ios::binary) << bytes;
        return host.string();
    }

private:
    std::string path_;
};

// An MP4 of just an ftyp box and a moov box holding an mvhd.
std::string movieWithMvhd(int version, uint32_t timescale, uint64_t duration) {
    // Big-endian bytes: 0x01000000 gives 1, 0, 0, 0.
    auto be32 = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    std::string mvhd;
    // Both versions start with the version-and-flags word. Version 1 follows it with two 8-byte
    // times and a 64-bit duration split into two words. Version 0 follows it with two 4-byte times
    // and a 32-bit duration.
    if (version == 1)
        mvhd = be32(0x01000000) + std::string(16, '\0') + be32(timescale) + be32(uint32_t(duration >> 32)) +
               be32(uint32_t(duration));
    else
        mvhd = be32(0) + std::string(8, '\0') + be32(timescale) + be32(uint32_t(duration));
    mvhd += std::string(80, '\0');
    // Each box size counts its own 8-byte size-and-type header. A version-0 body of 4+8+4+4+80 =
    // 100 bytes gives a 108-byte mvhd inside a 116-byte moov.
    const std::string mvhdBox = be32(uint32_t(mvhd.size() + 8)) + "mvhd" + mvhd;
    const std::string moov = be32(uint32_t(mvhdBox.size() + 8)) + "moov" + mvhdBox;
    const std::string ftyp = be32(16) + "ftypisom" + be32(0);
    const std::string mdat = be32(16) + "mdat" + std::string(8, 'x');
    // moov comes after mdat, so a reader must skip boxes by their sizes to reach it.
    return ftyp + mdat + moov;
}

} // namespace

namespace {

// What the file a phone path opens to holds ("" when it does not open).
std::string contentAt(const PhoneRoot &phone, const std::string &phonePath, int *error) {
    *error = 0;
    // On failure, open reports the errno through error, which the tests compare.
    const int fd = phone.open(phonePath, O_RDONLY, 0, error);
    if (fd < 0)
        return "";
    char bytes[256];
    const ssize_t n = ::read(fd, bytes, sizeof bytes);
    ::close(fd);
    // A failed read (n = -1) gives an empty string, just as a failed open does.
    return std::string(bytes, n > 0 ? static_cast<size_t>(n) : 0);
}

} // namespace

TEST(PhoneRootTest, PathsStayInsideTheRoot) {
    TempRoot root;
    // Each file holds its own phone path, so a read tells where a path led.
    for (const char *path : {"/sdcard/DCIM/a.jpg", "/etc/passwd", "/etc/shadow", "/storage/emulated/0/x",
                             "/relative/file"})
        root.write(path, path);
    // These targets cover three cases: an absolute target, a relative one with more ".." than its
    // depth, and two links that point at each other.
    fs::create_symlink("/storage/emulated/0", root.path() + "/data_link");        // absolute
    fs::create_symlink("../../../../../../etc", root.path() + "/sdcard/up");      // climbs out
    fs::create_symlink("loop2", root.path() + "/loop1");
    fs::create_symlink("loop1", root.path() + "/loop2");
    PhoneRoot phone(root.path());
    struct Case {
        const char *phonePath;
        const char *expected; // the file under the root it opens
    } cases[] = {
        {"/sdcard/DCIM/a.jpg", "/sdcard/DCIM/a.jpg"},
        {"/../../etc/passwd", "/etc/passwd"},
        {"/sdcard/../../../etc/passwd", "/etc/passwd"},
        {"/sdcard/./DCIM//a.jpg", "/sdcard/DCIM/a.jpg"},
        {"/data_link/x", "/storage/emulated/0/x"},
        {"/sdcard/up/passwd", "/etc/passwd"},
        {"/missing/../sdcard/up/shadow", "/etc/shadow"},
        {"/missing/deeper/../../etc/shadow", "/etc/shadow"}, // missing parts are taken as written
        {"/sdcard/DCIM/a.jpg/../a.jpg", "/sdcard/DCIM/a.jpg"}, // and so is a file used as a folder
        {"/data_link/../../../etc/passwd", "/etc/passwd"},
        {"relative/file", "/relative/file"},
    };
    // The cases show that ".." above the phone root stops at the root and that absolute targets
    // are resolved from the root. For example, /data_link/x opens root/storage/emulated/0/x.
    for (const auto &c : cases) {
        int error = 0;
        EXPECT_EQ(contentAt(phone, c.phonePath, &error), c.expected) << c.phonePath << " error " << error;
        EXPECT_EQ(phone.check(c.phonePath), 0) << c.phonePath;
    }
    const struct {
        const char *phonePath;
        int walkError; // of check(): the walk alone
        int openError;
    } failures[] = {
        {"/loop1", ELOOP, ELOOP},
        {"/loop1/x", ELOOP, ELOOP},
        {"/missing", 0, ENOENT},
        {"/missing/x", 0, ENOENT},
        {"/sdcard/DCIM/a.jpg/x", 0, ENOTDIR},
        {"/sdcard/DCIM/a.jpg/missing/x", 0, ENOTDIR},
    };
    // check() reports only what the walk itself hits (ELOOP). It returns 0 for a missing part or a
    // file used as a folder, where open gives ENOENT or ENOTDIR.
    for (const auto &f : failures) {
        int error = 0;
        EXPECT_EQ(contentAt(phone, f.phonePath, &error), "") << f.phonePath;
        EXPECT_EQ(error, f.openError) << f.phonePath;
        EXPECT_EQ(phone.check(f.phonePath), f.walkError) << f.phonePath;
    }
    // A host path that would reach PATH_MAX.
    std::string deep;
    // Grows by 9 characters a step until root plus deep reach PATH_MAX.
    while (root.path().size() + deep.size() < PATH_MAX)
        deep += "/abcdefgh";
    EXPECT_EQ(phone.check(deep), ENAMETOOLONG);
    // Still refused, though the trailing /../.. would name a shorter path.
    EXPECT_EQ(phone.check(deep + "/../.."), ENAMETOOLONG);
    // Created files land inside the root, also through a climbing symlink.
    int error = 0;
    // The file created through the climbing link lands at root/etc/new, not outside the root.
    const int created = phone.open("/sdcard/up/new", O_WRONLY | O_CREAT | O_EXCL, 0600, &error);
    ASSERT_GE(created, 0) << error;
    ::close(created);
    EXPECT_TRUE(fs::exists(root.path() + "/etc/new"));

    // The root prefix is stripped; a host path outside the root maps to an empty string.
    EXPECT_EQ(phone.phonePathOf(root.path() + "/sdcard/x"), "/sdcard/x");
    EXPECT_EQ(phone.phonePathOf("/elsewhere/x"), "");
}

TEST(FileServiceTest, ModeTexts) {
    struct Case {
        const char *mode;
        bool valid;
        int access;
    } cases[] = {
        {"r", true, O_RDONLY}, {"rb", true, O_RDONLY}, {"r+", true, O_RDWR}, {"rb+", true, O_RDWR},
        {"w", true, O_WRONLY}, {"wb", true, O_WRONLY}, {"a+", true, O_RDWR}, {"", false, 0},
        {"q", false, 0},       {"rz", false, 0},
    };
    for (const auto &c : cases) {
        int flags = 0;
        // Only the access-mode bits are compared, and only for valid modes.
        EXPECT_EQ(FileService::flagsOfMode(c.mode, &flags), c.valid) << c.mode;
        if (c.valid) {
            EXPECT_EQ(flags & O_ACCMODE, c.access) << c.mode;
        }
    }
}

TEST(FileServiceTest, SpecialFilesAndBadHandlesAreRefusedWithErrno) {
    TempRoot root;
    root.write("/data/f", "0123456789");
    ASSERT_EQ(mkfifo((root.path() + "/data/fifo").c_str(), 0600), 0);
    PhoneRoot phone(root.path());
    FileService files(phone);
    uint32_t handle = 0;
    EXPECT_EQ(files.open("/data/missing", "rb", &handle), ENOENT);
    EXPECT_EQ(files.open("/data", "rb", &handle), EISDIR);
    EXPECT_EQ(files.open("/data/fifo", "rb", &handle), EPERM); // and does not block
    EXPECT_EQ(files.open("/data/f", "zz", &handle), EINVAL);
    ASSERT_EQ(files.open("/data/f", "rb", &handle), 0);
    EXPECT_NE(handle, 0u);
    std::string out;
    // The file holds 10 bytes. A read at 8 for 100 bytes returns the 2 that are left; a read at
    // 10, the end, succeeds with nothing.
    EXPECT_EQ(files.read(handle, 8, 100, out), 0);
    EXPECT_EQ(out, "89");
    EXPECT_EQ(files.read(handle, 10, 100, out), 0);
    EXPECT_EQ(out, "");
    // handle + 1 was never handed out.
    EXPECT_EQ(files.read(handle + 1, 0, 1, out), EBADF);
    EXPECT_EQ(files.read(handle, -1, 1, out), EINVAL);
    int64_t position = 0;
    // 7 is not a valid seek origin.
    EXPECT_EQ(files.seek(handle, 0, 7, &position), EINVAL);
    EXPECT_EQ(files.close(handle), 0);
    // The first close freed the handle, so the second close finds nothing.
    EXPECT_EQ(files.close(handle), EBADF);
}

TEST(MediaDurationTest, MovieHeaderVersionsAndDamagedFiles) {
    // Both calls build the same movie, and the temporary lives to the end of the full expression.
    // 65500 ticks at 1000 a second is 65.5 seconds, truncated to 65.
    EXPECT_EQ(mp4DurationSeconds(reinterpret_cast<const unsigned char *>(movieWithMvhd(0, 1000, 65500).data()),
                                 movieWithMvhd(0, 1000, 65500).size()),
              65);
    // 90000 ticks a second for 7200 seconds, stored in the 64-bit version-1 duration.
    const std::string v1 = movieWithMvhd(1, 90000, 90000ull * 7200);
    EXPECT_EQ(mp4DurationSeconds(reinterpret_cast<const unsigned char *>(v1.data()), v1.size()), 7200);
    // A timescale of 0 gives 0 seconds.
    const std::string zeroScale = movieWithMvhd(0, 0, 100);
    EXPECT_EQ(mp4DurationSeconds(reinterpret_cast<const unsigned char *>(zeroScale.data()), zeroScale.size()), 0);
    // Every cut of a valid file gives 0 or the right value, never a crash.
    const std::string whole = movieWithMvhd(0, 600, 6000);
    // Tries every prefix, from 0 bytes up to one byte short of the whole file.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        const int64_t seconds = mp4DurationSeconds(reinterpret_cast<const unsigned char *>(whole.data()), cut);
        EXPECT_TRUE(seconds == 0 || seconds == 10) << cut;
    }
    // A box claiming more than the file holds.
    std::string lying = whole;
    // Sets the top byte of ftyp's big-endian size, so the first box claims 0x7f000010 bytes.
    lying[0] = '\x7f';
    EXPECT_EQ(mp4DurationSeconds(reinterpret_cast<const unsigned char *>(lying.data()), lying.size()), 0);
}

namespace {

struct Listed {
    uint32_t type;
    std::string thumb;
    int64_t duration;
    std::string path;
    int64_t size;
    std::string name;
};

// Each record is a u32 type, a NUL-ended thumbnail path, an i64 duration, a NUL-ended path, an i64
// size and a NUL-ended name. Records repeat until the bytes run out, and every text is expected to
// end with a NUL.
std::vector<Listed> decodeListing(const std::string &bytes) {
    std::vector<Listed> items;
    size_t at = 0;
    auto text = [&bytes, &at] {
        const size_t end = bytes.find('\0', at);
        std::string t = bytes.substr(at, end - at);
        at = end + 1;
        return t;
    };
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    while (at < bytes.size()) {
        Listed item;
        item.type = getU32(p + at);
        at += 4;
        item.thumb = text();
        item.duration = getI64(p + at);
        at += 8;
        item.path = text();
        item.size = getI64(p + at);
        at += 8;
        item.name = text();
        items.push_back(item);
    }
    return items;
}

} // namespace

TEST(MediaCatalogueTest, ListsMediaFoldersWithThumbnailsDurationsAndIndex) {
    TempRoot root;
    root.write("/sdcard/DCIM/Camera/IMG_1.jpg", "jpegbytes");
    root.write("/sdcard/DCIM/.thumbnails/IMG_1.jpg", "thumb");
    root.write("/sdcard/Pictures/b.PNG", "png");
    root.write("/sdcard/Pictures/notes.txt", "text");
    root.write("/sdcard/Movies/clip.mp4", movieWithMvhd(0, 1000, 42000));
    root.write("/sdcard/Music/song.mp3", "mp3");
    root.write("/data/media/other.jpg", "outside the media folders");
    PhoneRoot phone(root.path());
    MediaCatalogue catalogue(phone);

    // Neither notes.txt nor /data/media/other.jpg is listed, and the copy under .thumbnails shows
    // up only as IMG_1's thumbnail.
    auto images = decodeListing(catalogue.listing(kMediaImage));
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].path, "/sdcard/DCIM/Camera/IMG_1.jpg");
    EXPECT_EQ(images[0].thumb, "/sdcard/DCIM/.thumbnails/IMG_1.jpg");
    // 9 is the length of "jpegbytes".
    EXPECT_EQ(images[0].size, 9);
    EXPECT_EQ(images[0].name, "IMG_1.jpg");
    EXPECT_EQ(images[0].type, uint32_t(kMediaImage));
    EXPECT_EQ(images[1].path, "/sdcard/Pictures/b.PNG");
    // b.PNG has no thumbnail, and its uppercase extension still counts as an image.
    EXPECT_EQ(images[1].thumb, "");

    auto videos = decodeListing(catalogue.listing(kMediaVideo));
    ASSERT_EQ(videos.size(), 1u);
    // 42000 ticks at 1000 a second.
    EXPECT_EQ(videos[0].duration, 42);
    EXPECT_EQ(videos[0].type, uint32_t(kMediaVideo));
    auto music = decodeListing(catalogue.listing(kMediaAudio));
    ASSERT_EQ(music.size(), 1u);
    EXPECT_EQ(music[0].type, uint32_t(kMediaAudio));

    // The index: an added file outside the folders appears, a removed one goes.
    catalogue.add(kMediaImage, "/data/media/other.jpg");
    catalogue.remove(kMediaImage, "/sdcard/Pictures/b.PNG");
    images = decodeListing(catalogue.listing(kMediaImage));
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].path, "/data/media/other.jpg");
    EXPECT_EQ(images[1].path, "/sdcard/DCIM/Camera/IMG_1.jpg");
    // Two listings in a row give the same number of bytes.
    EXPECT_EQ(catalogue.listing(kMediaImage).size(), catalogue.listing(kMediaImage).size());
}

namespace {

// Feeds a connection from a buffer and keeps what the agent answers.
class BufferStream final : public ByteStream {
public:
    explicit BufferStream(std::string input) : input_(std::move(input)) {}
    // Fails without consuming anything when fewer than count bytes remain; the tests below expect
    // serveConnection to report that as "closed by peer".
    bool readExact(void *out, size_t count) override {
        if (input_.size() - at_ < count)
            return false;
        std::memcpy(out, input_.data() + at_, count);
        at_ += count;
        return true;
    }
    // Appends both parts in order; the second part may be empty.
    bool write(const void *first, size_t firstCount, const void *second, size_t secondCount) override {
        output.append(static_cast<const char *>(first), firstCount);
        if (secondCount != 0)
            output.append(static_cast<const char *>(second), secondCount);
        return true;
    }
    std::string output;

private:
    std::string input_;
    size_t at_ = 0;
};

// lengthDelta lets a header claim a length other than the payload's: a 5-byte payload with a delta
// of 50 claims 55. Without withCrc the CRC is 0, and magic overrides the usual value.
std::string packet(uint32_t command, const std::string &payload, bool withCrc = true, uint32_t magic = kMagic,
                   int64_t lengthDelta = 0) {
    Header header = makeHeader(command, static_cast<uint32_t>(static_cast<int64_t>(payload.size()) + lengthDelta),
                               withCrc ? crc32(payload.data(), payload.size()) : 0);
    header.magic = magic;
    unsigned char bytes[kHeaderSize];
    encodeHeader(header, bytes);
    return std::string(reinterpret_cast<char *>(bytes), kHeaderSize) + payload;
}

std::string u32(uint32_t v) {
    std::string s;
    appendU32(s, v);
    return s;
}
// A 16-byte body of u32 handle, i64 position and u32 count; it also serves as a write request's
// head.
std::string readRequest(uint32_t handle, int64_t position, uint32_t count) {
    std::string s = u32(handle);
    appendI64(s, position);
    return s + u32(count);
}

// Splits the agent's answers into (header, payload) pairs.
std::vector<std::pair<Header, std::string>> answers(const std::string &bytes) {
    std::vector<std::pair<Header, std::string>> out;
    size_t at = 0;
    // Stops at a trailing partial header; substr clips a payload that was cut short.
    while (at + kHeaderSize <= bytes.size()) {
        const Header h = decodeHeader(reinterpret_cast<const unsigned char *>(bytes.data() + at));
        out.emplace_back(h, bytes.substr(at + kHeaderSize, h.length));
        at += kHeaderSize + h.length;
    }
    return out;
}

} // namespace

TEST(RequestHandlerTest, FileRequestsAnswerErrnoAndKeepTheConnection) {
    TempRoot root;
    root.write("/data/data/db", "hello world");
    AgentContext context(root.path());
    std::string tell = u32(1);
    std::string badCrcTell = packet(kFileTell, tell);
    // Flips one bit at byte 12 of the packet. The answer is EBADMSG, and the connection goes on.
    badCrcTell[12] ^= 1;
    std::string seekEnd = u32(1);
    appendI64(seekEnd, 0);
    // Origin 2 moves to the end, as the later tell of 11, the length of "hello world", shows.
    seekEnd += u32(2);
    // The explicit lengths 22 and 17 keep the NULs that end the path and the mode. The read
    // packets are sent with a CRC of 0 and are still answered.
    BufferStream stream(packet(kFileOpen, std::string("/data/data/missing\0rb\0", 22)) +
                        packet(kFileOpen, std::string("/data/data/db\0rb\0", 17)) +
                        packet(kFileRead, readRequest(1, 6, 100), false) + badCrcTell +
                        packet(kFileSeek, seekEnd) + packet(kFileTell, tell) +
                        packet(kFileRead, readRequest(9, 0, 1), false) + packet(kFileClose, u32(1)));
    EXPECT_STREQ(serveConnection(stream, Channel::Files, context), "closed by peer");
    const auto got = answers(stream.output);
    ASSERT_EQ(got.size(), 8u);
    // A failure carries its errno in result and has no payload.
    EXPECT_EQ(got[0].first.result, uint32_t(ENOENT));
    EXPECT_EQ(got[0].first.length, 0u);
    EXPECT_EQ(got[1].first.result, 0u);
    EXPECT_EQ(got[1].second, u32(1));
    EXPECT_EQ(got[1].first.crc, crc32(got[1].second.data(), 4));
    // Offset 6 of "hello world".
    EXPECT_EQ(got[2].second, "world");
    EXPECT_EQ(got[3].first.result, uint32_t(EBADMSG));
    EXPECT_EQ(got[4].first.result, 0u);
    EXPECT_EQ(getI64(reinterpret_cast<const unsigned char *>(got[5].second.data())), 11);
    EXPECT_EQ(got[5].first.crc, crc32(got[5].second.data(), 8));
    EXPECT_EQ(got[6].first.result, uint32_t(EBADF));
    EXPECT_EQ(got[7].first.result, 0u);
}

TEST(RequestHandlerTest, MalformedRequestsCloseOnlyThatConnection) {
    TempRoot root;
    AgentContext context(root.path());
    const std::string ping = packet(kPing, "", false);
    struct Case {
        const char *what;
        Channel channel;
        std::string bytes;
    } cases[] = {
        {"wrong magic", Channel::Files, packet(kFileTell, u32(1), true, 0x12345678)},
        {"length beyond what was sent", Channel::Files, packet(kFileOpen, std::string("/a\0r\0", 5), true, kMagic, 50)},
        {"path without NUL", Channel::Files, packet(kFileOpen, "/data/x")},
        {"mode without NUL", Channel::Files, packet(kFileOpen, std::string("/data/x\0rb", 10))},
        {"read of the wrong size", Channel::Files, packet(kFileRead, "123456789012345", false)},
        {"write count differs", Channel::Files, packet(kFileWrite, readRequest(1, 0, 99) + "ab", false)},
        {"huge write", Channel::Files, packet(kFileWrite, "", false, kMagic, 0x7fffffff)},
        {"unknown command", Channel::Files, packet(77, "")},
        {"media command on the file port", Channel::Files, packet(kImageList, "")},
        {"file command on the media port", Channel::Media, packet(kFileOpen, std::string("/a\0r\0", 5))},
        {"media path with NUL", Channel::Media, packet(kImageAdd, std::string("/a\0b", 4))},
        {"list with a payload", Channel::Media, packet(kMusicList, "x")},
    };
    for (const auto &c : cases) {
        // A ping on each side of the bad request; only the first ping is answered, with the four
        // bytes 0, 0, 0, 1.
        BufferStream stream(ping + c.bytes + ping);
        EXPECT_STRNE(serveConnection(stream, c.channel, context), "closed by peer") << c.what;
        // The ping before was answered; nothing after the bad request was.
        EXPECT_EQ(stream.output, std::string("\0\0\0\1", 4)) << c.what;
    }
}

TEST(RequestHandlerTest, MediaChannelAnswersPingListsAndIndexChanges) {
    TempRoot root;
    root.write("/sdcard/DCIM/a.jpg", "a");
    AgentContext context(root.path());
    BufferStream stream(packet(kPing, "", false) + packet(kImageList, "", false) + packet(kImageDelete, "/sdcard/DCIM/a.jpg", false) +
                        packet(kImageList, "", false) + packet(kVideoAdd, "", false));
    EXPECT_STREQ(serveConnection(stream, Channel::Media, context), "closed by peer");
    // The ping answer is four bytes, not a header, so it is split off before answers().
    ASSERT_EQ(stream.output.substr(0, 4), std::string("\0\0\0\1", 4));
    const auto got = answers(stream.output.substr(4));
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(decodeListing(got[0].second).size(), 1u);
    EXPECT_EQ(got[1].first.result, 0u);
    EXPECT_EQ(got[2].first.length, 0u);
    EXPECT_EQ(got[3].first.result, uint32_t(EINVAL)); // an empty path
}

TEST(RequestHandlerTest, AReadAnswerGoesOutInPiecesAndAFileThatShrinksMeanwhileEndsTheConnection) {
    TempRoot root;
    // A 3 MiB file read with a count of 16 MiB; the answer's length is the file's 3 MiB.
    const std::string big(3u << 20, 'b');
    const std::string host = root.write("/data/big", big);
    AgentContext context(root.path());
    const std::string requests = packet(kFileOpen, std::string("/data/big\0rb\0", 13)) +
                                 packet(kFileRead, readRequest(1, 0, 16u << 20), false);
    {
        BufferStream whole(requests);
        EXPECT_STREQ(serveConnection(whole, Channel::Files, context), "closed by peer");
        const auto got = answers(whole.output);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[1].first.length, big.size());
        EXPECT_TRUE(got[1].second == big);
    }
    // Truncated after the header and first piece went out: the answer stays
    // short and the connection ends, so the host never takes wrong bytes.
    class Shrinking final : public ByteStream {
    public:
        Shrinking(std::string input, std::string file) : input_(std::move(input)), file_(std::move(file)) {}
        bool readExact(void *out, size_t count) override {
            if (input_.size() - at_ < count)
                return false;
            std::memcpy(out, input_.data() + at_, count);
            at_ += count;
            return true;
        }
        // The third write call truncates the file to 1000 bytes while the read answer is still
        // going out.
        bool write(const void *, size_t, const void *, size_t) override {
            if (++writes == 3) // open answer, read header with first piece, then shrink
                truncate(file_.c_str(), 1000);
            return true;
        }
        int writes = 0;

    private:
        std::string input_, file_;
        size_t at_ = 0;
    } shrinking(requests, host);
    EXPECT_STREQ(serveConnection(shrinking, Channel::Files, context), "file shrank during a read");
}

TEST(RequestHandlerTest, ATooLongPathIsRefusedAndTheConnectionGoesOn) {
    TempRoot root;
    root.write("/data/f", "kept");
    AgentContext context(root.path());
    const std::string tell = packet(kFileTell, u32(1));
    // Each path is "/data/" padded with 'x' to the given length, from PATH_MAX up to 1 MiB.
    for (const size_t length : {size_t(PATH_MAX), size_t(16381), size_t(16384), size_t(1) << 20}) {
        std::string path = "/data/";
        path.resize(length, 'x');
        BufferStream stream(packet(kFileOpen, std::string("/data/f\0rb\0", 11)) +
                            packet(kFileOpen, path + std::string("\0rb\0", 4)) + tell);
        EXPECT_STREQ(serveConnection(stream, Channel::Files, context), "closed by peer") << length;
        const auto got = answers(stream.output);
        ASSERT_EQ(got.size(), 3u) << length;
        EXPECT_EQ(got[1].first.result, uint32_t(ENAMETOOLONG)) << length;
        EXPECT_EQ(got[1].first.length, 0u) << length;
        EXPECT_EQ(got[2].first.result, 0u) << length; // the file opened before is still there
    }
}

namespace {

// Requests from a buffer, then the data of the last one made up as it is
// read (so the test itself holds none of it), ending after `dataSent` bytes.
class WriteDataStream final : public ByteStream {
public:
    // dataSent caps how many bytes are made up after the requests.
    WriteDataStream(std::string requests, uint64_t dataSent) : requests_(std::move(requests)), left_(dataSent) {}
    bool readExact(void *out, size_t count) override {
        auto *bytes = static_cast<unsigned char *>(out);
        // Request bytes come first; once they run out, the rest of count is made up.
        const size_t fromRequests = std::min(count, requests_.size() - at_);
        std::memcpy(bytes, requests_.data() + at_, fromRequests);
        at_ += fromRequests;
        // A read that would go past dataSent is refused, ending the connection; request bytes
        // copied just before still count as consumed.
        if (count - fromRequests > left_)
            return false;
        for (size_t i = fromRequests; i < count; ++i)
            bytes[i] = patternByte(produced_++);
        left_ -= count - fromRequests;
        return true;
    }
    bool write(const void *first, size_t firstCount, const void *second, size_t secondCount) override {
        output.append(static_cast<const char *>(first), firstCount);
        if (secondCount != 0)
            output.append(static_cast<const char *>(second), secondCount);
        return true;
    }
    // Depends only on the data offset: offset 8 gives (8*131)>>3 = 131.
    static unsigned char patternByte(uint64_t at) { return static_cast<unsigned char>((at * 131) >> 3); }
    std::string output;

private:
    std::string requests_;
    size_t at_ = 0;
    uint64_t left_;
    uint64_t produced_ = 0;
};

} // namespace

TEST(RequestHandlerTest, AWriteIsWrittenInPiecesAsItArrives) {
    TempRoot root;
    AgentContext context(root.path());
    constexpr uint32_t kData = 16u << 20;
    // lengthDelta makes the header claim 16 + 16 MiB, while only the 16-byte head is in requests;
    // the data is made up as it is read.
    const std::string requests = packet(kFileOpen, std::string("/data/out\0w\0", 12)) +
                                 packet(kFileWrite, readRequest(1, 0, kData), false, kMagic, kData);
    fs::create_directories(root.path() + "/data");
    const struct {
        const char *what;
        uint64_t sent;
        const char *ending;
    } cases[] = {
        {"whole", kData, "closed by peer"},
        {"cut off by the peer", kData / 2 + 12345, "malformed write"},
    };
    for (const auto &c : cases) {
        WriteDataStream stream(requests, c.sent);
        heap::resetPeak();
        // Taken right after resetPeak, so peak - before is what this connection added at its
        // highest.
        const int64_t before = heap::live;
        EXPECT_STREQ(serveConnection(stream, Channel::Files, context), c.ending) << c.what;
        // One piece in memory at a time, not the whole request.
        EXPECT_LT(heap::peak - before, int64_t(4) << 20) << c.what;
        EXPECT_LT(heap::live - before, 64 << 10) << c.what; // given back when the connection ends
        const auto got = answers(stream.output);
        // A connection that is cut short gets only the open's answer.
        ASSERT_EQ(got.size(), c.sent == kData ? 2u : 1u) << c.what;
        // What arrived is in the file, byte for byte.
        std::ifstream file(root.path() + "/data/out", std::ios::binary);
        const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // The cut case still expects at least 1 MiB on disk, so data must reach the file while the
        // request is still arriving.
        ASSERT_GE(written.size(), c.sent == kData ? kData : (1u << 20)) << c.what;
        ASSERT_LE(written.size(), c.sent) << c.what;
        bool same = true;
        for (size_t i = 0; i < written.size() && same; ++i)
            same = static_cast<unsigned char>(written[i]) == WriteDataStream::patternByte(i);
        EXPECT_TRUE(same) << c.what;
        if (got.size() == 2) {
            EXPECT_EQ(got[1].first.result, 0u);
        }
    }
}

TEST(RequestHandlerTest, AFailedWriteIsAnsweredAfterItsDataAndTheConnectionGoesOn) {
    TempRoot root;
    root.write("/data/f", "0123");
    AgentContext context(root.path());
    constexpr uint32_t kData = 3u << 20;
    const std::string data(kData, 'd');
    // Handle 7 was never issued, and handle 1 was opened "rb". Each failed write still consumes
    // its 3 MiB of data, so the next packet starts in the right place and the final tell is
    // answered.
    BufferStream stream(packet(kFileOpen, std::string("/data/f\0rb\0", 11)) +
                        packet(kFileWrite, readRequest(7, 0, kData) + data, false) + // no such handle
                        packet(kFileWrite, readRequest(1, 0, kData) + data, false) + // opened for reading
                        packet(kFileWrite, readRequest(7, 0, 0), false) +            // empty, no such handle
                        packet(kFileTell, u32(1)));
    EXPECT_STREQ(serveConnection(stream, Channel::Files, context), "closed by peer");
    const auto got = answers(stream.output);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[1].first.result, uint32_t(EBADF));
    EXPECT_EQ(got[2].first.result, uint32_t(EBADF));
    EXPECT_EQ(got[3].first.result, uint32_t(EBADF));
    EXPECT_EQ(got[4].first.result, 0u);
}
