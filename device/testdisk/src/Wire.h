#ifndef TESTDISK_WIRE_H
#define TESTDISK_WIRE_H

#include <cstddef>
#include <cstdint>

namespace testdisk {

// The packet header shared with the host: five little-endian 32-bit words.
constexpr uint32_t kMagic = 0xF0CF9CFC;
constexpr size_t kHeaderSize = 20;

enum Command : uint32_t {
    kPing = 0,
    kStart = 201,
    kStop = 202,
    kResume = 203,
    kPause = 204,
    kProgress = 205,
    kError = 206,
    kFileFound = 207,
    kErase = 208,
};

struct Header {
    uint32_t magic = kMagic;
    uint32_t length = 0;
    uint32_t command = 0;
    uint32_t crc = 0;
    uint32_t result = 0;
};

void encodeHeader(const Header& h, uint8_t out[kHeaderSize]);
Header decodeHeader(const uint8_t in[kHeaderSize]);

// Whole-buffer socket transfers; false when the peer is gone.
bool sendAll(int fd, const void* data, size_t size);
bool recvAll(int fd, void* data, size_t size);

}  // namespace testdisk

#endif
