#ifndef TESTDISK_WIRE_H
#define TESTDISK_WIRE_H

#include <cstddef>
#include <cstdint>

#include "devicewire/FrameHeader.h"

namespace testdisk {

// The packet header shared with the host.
using devicewire::Header;
using devicewire::kHeaderSize;
using devicewire::kMagic;
using devicewire::decodeHeader;
using devicewire::encodeHeader;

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

// Whole-buffer socket transfers; false when the peer is gone.
bool sendAll(int fd, const void* data, size_t size);
bool recvAll(int fd, void* data, size_t size);

}  // namespace testdisk

#endif
