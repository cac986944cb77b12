#ifndef DEVLINK_NETCONNECTION_INTERNAL_H
#define DEVLINK_NETCONNECTION_INTERNAL_H

// Helpers shared by the agent link's units inside libdevlink (not exported).

#include "devlink/netlink.h"
#include "devicewire/devicewire.h"

#include <cstddef>
#include <cstdint>

// The exported header is the shared wire header, field for field.
static_assert(sizeof(PacketHeader) == sizeof(DeviceWireHeader));
static_assert(offsetof(PacketHeader, magic) == offsetof(DeviceWireHeader, magic));
static_assert(offsetof(PacketHeader, length) == offsetof(DeviceWireHeader, length));
static_assert(offsetof(PacketHeader, command) == offsetof(DeviceWireHeader, command));
static_assert(offsetof(PacketHeader, crc) == offsetof(DeviceWireHeader, crc));
static_assert(offsetof(PacketHeader, result) == offsetof(DeviceWireHeader, result));
static_assert(DEVLINK_FILE_PORT == DEVICEWIRE_FILE_PORT && DEVLINK_MEDIA_PORT == DEVICEWIRE_MEDIA_PORT &&
              DEVLINK_SCAN_PORT == DEVICEWIRE_SCAN_PORT && DEVLINK_NOTIFY_PORT == DEVICEWIRE_NOTIFY_PORT);

namespace devlink {

// The sticky error is read and written from several threads (a stop request
// closes a connection another thread is reading).
uint32_t connectionError(const NetConnection *conn);
void setConnectionError(NetConnection *conn, uint32_t error);

// Makes a request header: magic set, result 0.
inline PacketHeader makeRequestHeader(uint32_t command, uint32_t length, uint32_t crc) {
    PacketHeader header{};
    header.magic = DEVICEWIRE_MAGIC;
    header.length = length;
    header.command = command;
    header.crc = crc;
    header.result = 0;
    return header;
}

// Receives `length` payload bytes in bounded pieces: the first `keepSize`
// of them are copied into `keep`, the rest are read and dropped, and the
// running checksum of all of them is left in *crc when crc is not null.
// Returns false when the payload arrived short (the connection then holds
// the error).
bool receivePayload(NetConnection *conn, uint64_t length, void *keep, size_t keepSize, uint32_t *crc);

// Little-endian field writers and readers for payloads.
inline unsigned char *putU32(unsigned char *out, uint32_t value) {
    devicewire_put_u32(out, value);
    return out + 4;
}
inline unsigned char *putI64(unsigned char *out, int64_t value) {
    const auto bits = static_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i)
        *out++ = static_cast<unsigned char>(bits >> (8 * i));
    return out;
}
inline uint32_t getU32(const unsigned char *in) { return devicewire_get_u32(in); }
inline int64_t getI64(const unsigned char *in) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | in[i];
    return static_cast<int64_t>(value);
}

} // namespace devlink

#endif
