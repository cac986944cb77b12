#ifndef AGENT_WIRE_H
#define AGENT_WIRE_H

// The agent link's framing as the agent speaks it: a 20-byte header of five
// little-endian 32-bit words, then `length` payload bytes. The agent is a
// separate program that runs on the phone, so it carries its own copy of
// the framing instead of linking the host library.

#include <cstddef>
#include <cstdint>
#include <string>

namespace agent {

constexpr uint32_t kMagic = 0xF0CF9CFCu;
constexpr size_t kHeaderSize = 20;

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

struct Header {
    uint32_t magic = kMagic;
    uint32_t length = 0;
    uint32_t command = 0;
    uint32_t crc = 0;
    uint32_t result = 0;
};

inline void putU32(unsigned char *out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(value >> (8 * i));
}
inline void putI64(unsigned char *out, int64_t value) {
    const auto bits = static_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<unsigned char>(bits >> (8 * i));
}
inline uint32_t getU32(const unsigned char *in) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | in[i];
    return value;
}
inline int64_t getI64(const unsigned char *in) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | in[i];
    return static_cast<int64_t>(value);
}

inline void encodeHeader(const Header &header, unsigned char out[kHeaderSize]) {
    putU32(out, header.magic);
    putU32(out + 4, header.length);
    putU32(out + 8, header.command);
    putU32(out + 12, header.crc);
    putU32(out + 16, header.result);
}
inline Header decodeHeader(const unsigned char in[kHeaderSize]) {
    return Header{getU32(in), getU32(in + 4), getU32(in + 8), getU32(in + 12), getU32(in + 16)};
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
