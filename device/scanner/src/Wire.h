#ifndef TESTDISK_WIRE_H
#define TESTDISK_WIRE_H

#include <cstddef>
#include <cstdint>

#include "devicewire/devicewire.h"

namespace testdisk {

// The packet header shared with the host.
using devicewire::Header;
using devicewire::kHeaderSize;
using devicewire::kMagic;
using devicewire::makeHeader;
using devicewire::decodeHeader;
using devicewire::encodeHeader;

enum Command : uint32_t {
    kPing = DEVICEWIRE_PING,
    kStart = DEVICEWIRE_SCAN_START,
    kStop = DEVICEWIRE_SCAN_STOP,
    kResume = DEVICEWIRE_SCAN_RESUME,
    kPause = DEVICEWIRE_SCAN_PAUSE,
    kProgress = DEVICEWIRE_NOTIFY_PROGRESS,
    kError = DEVICEWIRE_NOTIFY_ERROR,
    kFileFound = DEVICEWIRE_NOTIFY_FILE,
    kErase = DEVICEWIRE_SCAN_ERASE,
};

// Whole-buffer socket transfers; false when the peer is gone.
bool sendAll(int fd, const void* data, size_t size);
bool recvAll(int fd, void* data, size_t size);

}  // namespace testdisk

#endif
