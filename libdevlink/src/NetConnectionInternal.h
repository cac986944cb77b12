#ifndef DEVLINK_NETCONNECTION_INTERNAL_H
#define DEVLINK_NETCONNECTION_INTERNAL_H

// Helpers shared by the agent link's units inside libdevlink (not exported).

#include "devlink/netlink.h"

#include <cstdint>

namespace devlink {

// The sticky error is read and written from several threads (a stop request
// closes a connection another thread is reading).
uint32_t connectionError(const NetConnection *conn);
void setConnectionError(NetConnection *conn, uint32_t error);

// Makes a request header: magic set, result 0.
inline PacketHeader makeRequestHeader(uint32_t command, uint32_t length, uint32_t crc) {
    PacketHeader header{};
    header.magic = DEVLINK_PACKET_MAGIC;
    header.length = length;
    header.command = command;
    header.crc = crc;
    header.result = 0;
    return header;
}

} // namespace devlink

#endif
