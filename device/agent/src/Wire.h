#ifndef AGENT_WIRE_H
#define AGENT_WIRE_H

// The agent link's requests and payload fields as the agent speaks them; the
// frame header itself is the phone-side programs' shared one.

#include <cstddef>
#include <cstdint>
#include <string>

#include "devicewire/FrameHeader.h"

namespace agent {

enum Command : uint32_t {
    kPing = 0,
    kFileOpen = 1,
    kFileClose = 2,
    kFileRead = 3,
    kFileWrite = 4,
    kFileTell = 5,
    kFileSeek = 6,
    kMusicList = 101,
    kMusicAdd = 102,
    kMusicDelete = 103,
    kImageList = 104,
    kImageAdd = 105,
    kImageDelete = 106,
    kVideoList = 107,
    kVideoAdd = 108,
    kVideoDelete = 109,
};

using devicewire::Header;
using devicewire::kHeaderSize;
using devicewire::kMagic;
using devicewire::decodeHeader;
using devicewire::encodeHeader;
using devicewire::getU32;
using devicewire::putU32;

inline void putI64(unsigned char *out, int64_t value) {
    const auto bits = static_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<unsigned char>(bits >> (8 * i));
}
inline int64_t getI64(const unsigned char *in) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | in[i];
    return static_cast<int64_t>(value);
}

// Reflected table CRC-32 (polynomial 0xEDB88320) with start value 0 and no
// final inversion, as the host side checks it.
uint32_t crc32(const void *data, size_t length, uint32_t start = 0);

// Appends little-endian fields to an answer payload.
inline void appendU32(std::string &out, uint32_t value) {
    unsigned char bytes[4];
    putU32(bytes, value);
    out.append(reinterpret_cast<const char *>(bytes), 4);
}
inline void appendI64(std::string &out, int64_t value) {
    unsigned char bytes[8];
    putI64(bytes, value);
    out.append(reinterpret_cast<const char *>(bytes), 8);
}

} // namespace agent

#endif
