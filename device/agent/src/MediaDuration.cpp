/*
 * Reads a media file's duration in whole seconds from its headers without decoding it.
 * mediaDurationSeconds picks a parser by the lowercased extension and checks that the descriptor
 * is a regular file. It then hands the parser a ReadAt built on pread, while mp4DurationSeconds
 * gives the same MP4 parser a ReadAt over memory. The MP4 parser finds moov at top level, then
 * mvhd inside it; the WAV parser walks RIFF chunks for the fmt byte rate and the data size. Any
 * failed bound or read gives 0.
 */
#include "MediaDuration.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace agent {
namespace {

// Reads bytes at an offset; false when fewer arrive.
using ReadAt = std::function<bool(uint64_t offset, unsigned char *out, size_t count)>;

// MP4 box fields are big-endian; le32 serves the little-endian RIFF fields of WAV.
uint32_t be32(const unsigned char *p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint64_t be64(const unsigned char *p) { return (uint64_t(be32(p)) << 32) | be32(p + 4); }
uint32_t le32(const unsigned char *p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Walks the boxes in [begin, end) looking for `type`; sets its payload range.
bool findBox(const ReadAt &readAt, uint64_t begin, uint64_t end, const char *type, uint64_t *payload,
             uint64_t *payloadEnd) {
    // Caps the loop so a file made of many tiny boxes cannot make the scan run long.
    constexpr int kMaxBoxes = 4096; // a real file has a handful per level
    uint64_t at = begin;
    for (int i = 0; i < kMaxBoxes && at + 8 <= end; ++i) {
        unsigned char head[16];
        if (!readAt(at, head, 8))
            return false;
        uint64_t size = be32(head);
        uint64_t headerSize = 8;
        // A size of 1 means a 64-bit size follows in the next 8 bytes, making the header 16 bytes.
        if (size == 1) {
            if (at + 16 > end || !readAt(at + 8, head + 8, 8))
                return false;
            size = be64(head + 8);
            headerSize = 16;
        } else if (size == 0) {
            size = end - at; // runs to the end
        }
        // Written as size > end - at so that a huge 64-bit size cannot overflow the sum at + size.
        if (size < headerSize || size > end - at)
            return false;
        if (std::memcmp(head + 4, type, 4) == 0) {
            *payload = at + headerSize;
            *payloadEnd = at + size;
            return true;
        }
        at += size;
    }
    return false;
}

int64_t mp4Duration(const ReadAt &readAt, uint64_t fileSize) {
    uint64_t moov, moovEnd, mvhd, mvhdEnd;
    if (!findBox(readAt, 0, fileSize, "moov", &moov, &moovEnd) ||
        !findBox(readAt, moov, moovEnd, "mvhd", &mvhd, &mvhdEnd))
        return 0;
    unsigned char box[32];
    // Version 0 needs 20 bytes of payload; only the first 4 are read here to learn the version.
    if (mvhdEnd - mvhd < 20 || !readAt(mvhd, box, 4))
        return 0;
    uint64_t timescale, duration;
    // Version 1 has 64-bit creation and modification times, moving timescale to offset 20 and
    // duration to 24, 32 bytes in all.
    if (box[0] == 1) { // version 1: 64-bit times
        if (mvhdEnd - mvhd < 32 || !readAt(mvhd, box, 32))
            return 0;
        timescale = be32(box + 20);
        duration = be64(box + 24);
    } else {
        if (!readAt(mvhd, box, 20))
            return 0;
        timescale = be32(box + 12);
        duration = be32(box + 16);
    }
    if (timescale == 0 || duration == UINT64_MAX || (box[0] != 1 && duration == UINT32_MAX))
        return 0; // unknown duration
    // Timescale 1000 with duration 90500 gives 90 seconds; the fraction is dropped.
    return static_cast<int64_t>(duration / timescale);
}

int64_t wavDuration(const ReadAt &readAt, uint64_t fileSize) {
    unsigned char riff[12];
    if (!readAt(0, riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return 0;
    uint32_t byteRate = 0;
    uint64_t at = 12;
    // At most 64 chunks are visited; fmt usually comes before data, which is needed for byteRate
    // to be known.
    for (int i = 0; i < 64 && at + 8 <= fileSize; ++i) {
        unsigned char chunk[16];
        if (!readAt(at, chunk, 8))
            return 0;
        const uint32_t size = le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16 && readAt(at + 8, chunk, 16))
            byteRate = le32(chunk + 8);
        if (std::memcmp(chunk, "data", 4) == 0)
            return byteRate == 0 ? 0 : static_cast<int64_t>(std::min<uint64_t>(size, fileSize - at - 8) / byteRate);
        // Chunks are padded to even length: a chunk of size 5 advances 8 + 5 + 1 = 14 bytes.
        at += 8 + uint64_t(size) + (size & 1u);
    }
    return 0;
}

std::string lowerExtension(const std::string &path) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    // A dot before the last '/' belongs to a folder name, so "a.b/file" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    std::string ext = path.substr(dot + 1);
    for (auto &c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

} // namespace

int64_t mp4DurationSeconds(const unsigned char *bytes, size_t length) {
    const ReadAt readAt = [bytes, length](uint64_t offset, unsigned char *out, size_t count) {
        // offset > length is tested first so length - offset cannot wrap around.
        if (offset > length || count > length - offset)
            return false;
        std::memcpy(out, bytes + offset, count);
        return true;
    };
    return mp4Duration(readAt, length);
}

int64_t mediaDurationSeconds(int fd, const std::string &name) {
    const std::string ext = lowerExtension(name);
    static const char *const kMp4Family[] = {"mp4", "m4v", "3gp", "3gpp", "3g2", "mov", "m4a", "3ga"};
    const bool isMp4 = std::any_of(std::begin(kMp4Family), std::end(kMp4Family),
                                   [&ext](const char *known) { return ext == known; });
    if (!isMp4 && ext != "wav")
        return 0;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    const ReadAt readAt = [fd](uint64_t offset, unsigned char *out, size_t count) {
        // pread leaves the descriptor's file offset unchanged; a short read counts as failure.
        return ::pread(fd, out, count, static_cast<off_t>(offset)) == static_cast<ssize_t>(count);
    };
    const auto size = static_cast<uint64_t>(info.st_size);
    return isMp4 ? mp4Duration(readAt, size) : wavDuration(readAt, size);
}

} // namespace agent
