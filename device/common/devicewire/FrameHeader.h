#ifndef DEVICEWIRE_FRAME_HEADER_H
#define DEVICEWIRE_FRAME_HEADER_H

// The frame header the phone-side programs (agent, scanner) speak with the
// host: five little-endian 32-bit words, then `length` payload bytes. The
// phone-side programs don't link the host library, so they share this
// header-only copy of the framing.

#include <cstddef>
#include <cstdint>

namespace devicewire {

constexpr uint32_t kMagic = 0xF0CF9CFCu;
constexpr size_t kHeaderSize = 20;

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
inline uint32_t getU32(const unsigned char *in) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | in[i];
    return value;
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

} // namespace devicewire

#endif
