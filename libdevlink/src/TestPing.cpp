/*
 * Checks that an agent link answers by sending a header-only ping and expecting exactly the
 * four-byte ready answer back.
 */
#include "devlink/netlink.h"
#include "NetConnectionInternal.h"

#include <cstring>

int TestPing(NetConnection *conn) {
    const PacketHeader ping = devlink::makeRequestHeader(DEVICEWIRE_PING, 0, 0);
    if (NetConnectionSend(conn, &ping, sizeof ping, 0) != static_cast<ssize_t>(sizeof ping))
        return -2;
    unsigned char answer[4] = {0, 0, 0, 0};
    const ssize_t got = NetConnectionRecv(conn, answer, sizeof answer, 0);
    if (got < 0)
        return -3;
    static const unsigned char kReady[4] = {0x00, 0x00, 0x00, 0x01};
    // Results: -2 when the send fails, -3 on a receive error, -4 on a short or different answer, 0
    // when ready.
    if (got != static_cast<ssize_t>(sizeof answer) || std::memcmp(answer, kReady, sizeof kReady) != 0)
        return -4;
    return 0;
}
