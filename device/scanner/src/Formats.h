#ifndef TESTDISK_FORMATS_H
#define TESTDISK_FORMATS_H

#include <cstddef>
#include <cstdint>

#include "StreamCursor.h"

namespace testdisk {

// Bytes a signature check may look at; the scanner always has at least
// this many readable bytes (zero-padded at the end of the area).
constexpr size_t kHeadBytes = 64;

// What a walker found: the file's exact size and the extension to name it
// with (lower case, without the dot).
struct Carve {
    uint64_t size = 0;
    const char* extension = nullptr;
};

// One carvable format: a cheap check of the first bytes, and a walker
// that follows the format's own structure to the file's end. A walker
// returns false for anything that is not a whole, well-formed file.
struct FileFormat {
    const char* name;
    bool (*matches)(const uint8_t* head);
    bool (*walk)(StreamCursor& cursor, Carve& out);
    uint64_t maxSize;  // nothing larger is carved as this format
    // A signature distinctive enough to mark where another file begins
    // (used by the walkers of formats without a length of their own).
    bool distinctive;
};

const FileFormat* fileFormats(size_t* count);

// True when a distinctive signature starts at `head`.
bool startsKnownFile(const uint8_t* head);
bool isZeroes(const uint8_t* p, size_t n);

// The walkers, one per format family.
bool matchJpeg(const uint8_t* h);
bool walkJpeg(StreamCursor& c, Carve& out);
bool matchPng(const uint8_t* h);
bool walkPng(StreamCursor& c, Carve& out);
bool matchBmp(const uint8_t* h);
bool walkBmp(StreamCursor& c, Carve& out);
bool matchGif(const uint8_t* h);
bool walkGif(StreamCursor& c, Carve& out);
bool matchIsoMedia(const uint8_t* h);
bool matchQuickTime(const uint8_t* h);
bool walkIsoMedia(StreamCursor& c, Carve& out);
bool matchMpegPs(const uint8_t* h);
bool walkMpegPs(StreamCursor& c, Carve& out);
bool matchId3(const uint8_t* h);
bool matchMp3Frame(const uint8_t* h);
bool walkMp3(StreamCursor& c, Carve& out);
bool matchOgg(const uint8_t* h);
bool walkOgg(StreamCursor& c, Carve& out);
bool matchFlac(const uint8_t* h);
bool walkFlac(StreamCursor& c, Carve& out);
bool matchPdf(const uint8_t* h);
bool walkPdf(StreamCursor& c, Carve& out);
bool matchZip(const uint8_t* h);
bool walkOfficeZip(StreamCursor& c, Carve& out);

}  // namespace testdisk

#endif
