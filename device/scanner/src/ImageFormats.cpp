// JPEG, PNG, BMP and GIF.
#include <cstring>

#include "Bytes.h"
#include "Formats.h"

namespace testdisk {

// ---- JPEG: walk the marker segments; scan entropy-coded data for the
// next marker; the file ends after EOI.

bool matchJpeg(const uint8_t* h) {
    if (h[0] != 0xFF || h[1] != 0xD8 || h[2] != 0xFF) return false;
    uint8_t m = h[3];
    return (m >= 0xE0 && m <= 0xEF) || m == 0xDB || m == 0xFE || m == 0xC0 || m == 0xC4 || m == 0xDD;
}

namespace {

bool isFrameMarker(uint8_t m) {
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// Walk states: the markers seen, whether in entropy-coded data, and where
// the file's 4 KiB blocks fall (zeroed blocks end the data).
constexpr uint32_t kJpegSawFrame = 1, kJpegSawScan = 2, kJpegEntropyData = 4;
uint32_t jpegBlockPhase(const StreamCursor& c) { return static_cast<uint32_t>(c.start() % 4096 / 512) << 3; }

// From `off` inside entropy-coded data, the offset of the next marker's
// 0xFF, or false when the data runs into another file, zeroed blocks or
// the limit.
bool findNextMarker(StreamCursor& c, uint64_t off, uint64_t& marker) {
    constexpr size_t kSector = 512;
    const uint32_t state = kJpegSawFrame | kJpegSawScan | kJpegEntropyData | jpegBlockPhase(c);
    for (;;) {
        if (!c.step(off, state)) return false;
        if (off % kSector == 0) {
            // (The last bytes before the limit have no room for a header.)
            const uint8_t* head = c.at(off, kHeadBytes);
            if (head && startsKnownFile(head)) return false;
            if (off % 4096 == 0) {
                const uint8_t* block = c.at(off, 4096);
                if (block && isZeroes(block, 4096)) return false;
            }
        }
        uint64_t sectorEnd = (off / kSector + 1) * kSector;
        // Read one byte beyond so the byte after an 0xFF is at hand.
        size_t span = static_cast<size_t>(sectorEnd - off);
        size_t have = span + 1;
        const uint8_t* p = c.at(off, have);
        if (!p) {
            have = span;
            p = c.at(off, have);
            if (!p) return false;
        }
        size_t i = 0;
        while (i < span) {
            const void* hit = std::memchr(p + i, 0xFF, span - i);
            if (!hit) break;
            i = static_cast<size_t>(static_cast<const uint8_t*>(hit) - p);
            if (i + 1 >= have) return false;  // 0xFF as the very last byte
            uint8_t b = p[i + 1];
            if (b == 0x00 || (b >= 0xD0 && b <= 0xD7) || b == 0xFF) {
                ++i;
                continue;
            }
            marker = off + i;
            return true;
        }
        off = sectorEnd;
    }
}

}  // namespace

bool walkJpeg(StreamCursor& c, Carve& out) {
    uint64_t off = 2;
    bool sawFrame = false;
    bool sawScan = false;
    for (;;) {
        uint32_t state = (sawFrame ? kJpegSawFrame : 0) | (sawScan ? kJpegSawScan : 0) | jpegBlockPhase(c);
        if (!c.step(off, state)) return false;
        const uint8_t* p = c.at(off, 4);
        if (!p || p[0] != 0xFF) return false;
        uint8_t m = p[1];
        if (m == 0xFF) {  // fill byte before a marker
            ++off;
            continue;
        }
        if (m == 0xD9) {
            if (!sawScan) return false;
            out.size = off + 2;
            out.extension = "jpg";
            return true;
        }
        if (m == 0x00 || m == 0x01 || m == 0xD8 || (m >= 0xD0 && m <= 0xD7)) return false;
        uint16_t len = be16(p + 2);
        if (len < 2) return false;
        if (isFrameMarker(m)) sawFrame = true;
        off += 2 + len;
        if (m == 0xDA) {
            if (!sawFrame) return false;
            sawScan = true;
            if (!findNextMarker(c, off, off)) return false;
        }
    }
}

// ---- PNG: chunks of length, type, data and CRC up to IEND.

static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

bool matchPng(const uint8_t* h) {
    return std::memcmp(h, kPngSignature, 8) == 0 && be32(h + 8) == 13 && std::memcmp(h + 12, "IHDR", 4) == 0;
}

static bool isChunkType(const uint8_t* t) {
    for (int i = 0; i < 4; ++i) {
        uint8_t ch = t[i] & ~0x20;
        if (ch < 'A' || ch > 'Z') return false;
    }
    return true;
}

bool walkPng(StreamCursor& c, Carve& out) {
    uint64_t off = 8;
    for (;;) {
        if (!c.step(off, 0)) return false;
        const uint8_t* p = c.at(off, 8);
        if (!p) return false;
        uint32_t len = be32(p);
        if (len > 0x7FFFFFFF || !isChunkType(p + 4)) return false;
        bool end = std::memcmp(p + 4, "IEND", 4) == 0;
        off += 12 + uint64_t{len};
        if (off > c.limit()) return false;
        if (end) {
            out.size = off;
            out.extension = "png";
            return true;
        }
    }
}

// ---- BMP: the header states the file size; check that it agrees with
// the pixel array it describes.

bool matchBmp(const uint8_t* h) {
    if (h[0] != 'B' || h[1] != 'M' || le32(h + 6) != 0) return false;
    uint32_t dib = le32(h + 14);
    if (dib != 12 && dib != 40 && dib != 52 && dib != 56 && dib != 108 && dib != 124) return false;
    uint32_t size = le32(h + 2);
    uint32_t dataOffset = le32(h + 10);
    return size > 26 && dataOffset >= 14 + dib && dataOffset < size;
}

bool walkBmp(StreamCursor& c, Carve& out) {
    const uint8_t* h = c.at(0, 54);
    if (!h || !matchBmp(h)) return false;
    uint32_t size = le32(h + 2);
    uint32_t dataOffset = le32(h + 10);
    uint32_t dib = le32(h + 14);
    if (dib >= 40) {
        int64_t width = static_cast<int32_t>(le32(h + 18));
        int64_t height = static_cast<int32_t>(le32(h + 22));
        uint16_t planes = le16(h + 26);
        uint16_t bpp = le16(h + 28);
        uint32_t compression = le32(h + 30);
        if (planes != 1 || width <= 0 || height == 0 || width > 65535 || height > 65535 || height < -65535) return false;
        if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
        if (compression == 0) {
            uint64_t row = (static_cast<uint64_t>(width) * bpp + 31) / 32 * 4;
            uint64_t pixels = row * static_cast<uint64_t>(height < 0 ? -height : height);
            if (uint64_t{dataOffset} + pixels > size || size > uint64_t{dataOffset} + pixels + 1024) return false;
        } else if (compression > 6) {
            return false;
        }
    }
    if (size > c.limit()) return false;
    out.size = size;
    out.extension = "bmp";
    return true;
}

// ---- GIF: header, colour tables, then extension and image blocks made
// of sub-blocks, up to the trailer.

bool matchGif(const uint8_t* h) {
    return std::memcmp(h, "GIF87a", 6) == 0 || std::memcmp(h, "GIF89a", 6) == 0;
}

namespace {

// Walk states: where in the structure, and whether an image came already.
enum GifState : uint32_t { kGifBlocks = 0, kGifExtensionData = 1, kGifImageData = 2, kGifHasImage = 4 };

bool skipSubBlocks(StreamCursor& c, uint64_t& off, uint32_t state) {
    for (;;) {
        if (!c.step(off, state)) return false;
        const uint8_t* p = c.at(off, 1);
        if (!p) return false;
        off += 1 + uint64_t{p[0]};
        if (p[0] == 0) return true;
    }
}

}  // namespace

bool walkGif(StreamCursor& c, Carve& out) {
    const uint8_t* p = c.at(0, 13);
    if (!p) return false;
    uint64_t off = 13;
    if (p[10] & 0x80) off += 3u * (2u << (p[10] & 7));
    unsigned images = 0;
    for (;;) {
        uint32_t seen = images > 0 ? uint32_t{kGifHasImage} : 0;
        if (!c.step(off, kGifBlocks | seen)) return false;
        p = c.at(off, 1);
        if (!p) return false;
        switch (p[0]) {
        case 0x3B:
            if (images == 0) return false;
            out.size = off + 1;
            out.extension = "gif";
            return true;
        case 0x21:
            off += 2;
            if (!skipSubBlocks(c, off, kGifExtensionData | seen)) return false;
            break;
        case 0x2C: {
            p = c.at(off, 10);
            if (!p) return false;
            off += 10;
            if (p[9] & 0x80) off += 3u * (2u << (p[9] & 7));
            off += 1;  // LZW minimum code size
            if (!skipSubBlocks(c, off, kGifImageData | seen)) return false;
            ++images;
            break;
        }
        default:
            return false;
        }
    }
}

}  // namespace testdisk
