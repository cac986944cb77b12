/*
 * Lists the carvable formats, each pairing a first-bytes check with a structural walker and a size
 * cap. QuickTime reuses the ISO media walker, and both MP3 entries share one walker.
 * startsKnownFile consults only entries marked distinctive, so BMP and bare MP3 frames never end
 * another format's walk.
 */
#include "Formats.h"

#include <cstring>

namespace testdisk {

namespace {

constexpr uint64_t MiB = 1u << 20;
constexpr uint64_t GiB = uint64_t{1} << 30;

// Caps follow what a phone produces: photos of tens of megabytes, videos
// of a few gigabytes.
const FileFormat kFormats[] = {
    {"jpeg", matchJpeg, walkJpeg, 64 * MiB, true},
    {"png", matchPng, walkPng, 128 * MiB, true},
    {"gif", matchGif, walkGif, 64 * MiB, true},
    {"bmp", matchBmp, walkBmp, 128 * MiB, false},
    {"iso-media", matchIsoMedia, walkIsoMedia, 8 * GiB, true},
    {"quicktime", matchQuickTime, walkIsoMedia, 8 * GiB, true},
    {"mpeg-ps", matchMpegPs, walkMpegPs, 4 * GiB, true},
    {"mp3-id3", matchId3, walkMp3, 512 * MiB, true},
    {"mp3", matchMp3Frame, walkMp3, 512 * MiB, false},
    {"ogg", matchOgg, walkOgg, 1 * GiB, true},
    {"flac", matchFlac, walkFlac, 2 * GiB, true},
    {"pdf", matchPdf, walkPdf, 512 * MiB, true},
    {"office", matchZip, walkOfficeZip, 512 * MiB, true},
};

}  // namespace

const FileFormat* fileFormats(size_t* count) {
    *count = sizeof kFormats / sizeof kFormats[0];
    return kFormats;
}

bool startsKnownFile(const uint8_t* head) {
    for (const FileFormat& f : kFormats) {
        if (f.distinctive && f.matches(head)) return true;
    }
    return false;
}

bool isZeroes(const uint8_t* p, size_t n) {
    if (n == 0) return true;
    // Compares the run with itself shifted by one byte: when byte 0 is zero and each byte equals
    // the next, all are zero. For example, n = 4 compares bytes 0–2 with bytes 1–3.
    return p[0] == 0 && std::memcmp(p, p + 1, n - 1) == 0;
}

}  // namespace testdisk
