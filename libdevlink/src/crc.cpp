#include "devlink/netlink.h"

#include "devicewire/devicewire.h"

// The exported name of the agent link's checksum; the table lives with the
// rest of the wire protocol.
uint32_t get_crc32(const void *data, size_t length, uint32_t start) {
    return devicewire_crc32(data, length, start);
}
