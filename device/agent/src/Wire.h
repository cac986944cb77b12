/*
 * Gives the agent short names for the shared wire protocol's commands and header helpers. It adds
 * little-endian coding for signed 64-bit fields, and helpers that append 32- and 64-bit fields to
 * an answer payload string.
 */
#ifndef AGENT_WIRE_H
#define AGENT_WIRE_H

// The agent's names for the shared wire protocol, and its payload fields.

#include <cstddef>
#include <cstdint>
#include <string>

#include "devicewire/devicewire.h"

namespace agent {

enum Command : uint32_t {
    kPing = DEVICEWIRE_PING,
    kFileOpen = DEVICEWIRE_FILE_OPEN,
    kFileClose = DEVICEWIRE_FILE_CLOSE,
    kFileRead = DEVICEWIRE_FILE_READ,
    kFileWrite = DEVICEWIRE_FILE_WRITE,
    kFileTell = DEVICEWIRE_FILE_TELL,
    kFileSeek = DEVICEWIRE_FILE_SEEK,
    kMusicList = DEVICEWIRE_MUSIC_LIST,
    kMusicAdd = DEVICEWIRE_MUSIC_ADD,
    kMusicDelete = DEVICEWIRE_MUSIC_DELETE,
    kImageList = DEVICEWIRE_IMAGE_LIST,
    kImageAdd = DEVICEWIRE_IMAGE_ADD,
    kImageDelete = DEVICEWIRE_IMAGE_DELETE,
    kVideoList = DEVICEWIRE_VIDEO_LIST,
    kVideoAdd = DEVICEWIRE_VIDEO_ADD,
    kVideoDelete = DEVICEWIRE_VIDEO_DELETE,
};

using devicewire::Header;
using devicewire::kHeaderSize;
using devicewire::kMagic;
using devicewire::makeHeader;
using devicewire::decodeHeader;
using devicewire::encodeHeader;
using devicewire::getU32;
using devicewire::putU32;
using devicewire::crc32;

// Writes the two's-complement bits least significant byte first. So -1 becomes eight 0xFF bytes,
// and 0x0102 becomes 02 01 00 00 00 00 00 00.
inline void putI64(unsigned char *out, int64_t value) {
    const auto bits = static_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<unsigned char>(bits >> (8 * i));
}
// Reads from the last byte down, so in[0] lands lowest; this undoes putI64. Eight bytes must be
// readable at in.
inline int64_t getI64(const unsigned char *in) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | in[i];
    return static_cast<int64_t>(value);
}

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
