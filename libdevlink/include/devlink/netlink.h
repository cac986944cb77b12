#ifndef DEVLINK_NETLINK_H
#define DEVLINK_NETLINK_H

/* The framed TCP link to the device-side agent and scanner.
 *
 * Every request and answer is a 20-byte PacketHeader followed by `length`
 * payload bytes. A NetConnection carries a sticky error: the first failed
 * transfer stores its error number and every later send or receive on the
 * connection returns -1 at once. */

#include <pthread.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#include "devlink/export.h"

DEVLINK_EXTERN_C_BEGIN

/* Ports the agent link uses on the phone and, through adb forward, on the
 * host's loopback interface. */
#define DEVLINK_FILE_PORT 10240   /* agent: remote files */
#define DEVLINK_MEDIA_PORT 10241  /* agent: ping and media catalogue */
#define DEVLINK_SCAN_PORT 10242   /* scanner: control requests */
#define DEVLINK_NOTIFY_PORT 10243 /* scanner: notifications */

/* The environment variable that moves the host side of the forwards: when
 * it holds a port number B, the phone's port P is forwarded to host port
 * B + (P - DEVLINK_FILE_PORT). Private adb servers that run side by side on
 * one computer (test suites, a demo next to a real phone) set it so their
 * forwards never meet. Unset: the host port is the phone's port. */
#define DEVLINK_FORWARD_BASE_ENV "PHONE_SALVAGE_FORWARD_BASE"

/* Failures found by the library itself in an answer. */
#define DEVLINK_ERR_BAD_MAGIC 0xE0000001u   /* answer header with a wrong magic */
#define DEVLINK_ERR_SHORT_PAYLOAD 0xE0000002u /* payload shorter than announced */
#define DEVLINK_ERR_BAD_CRC 0xE0000003u     /* payload CRC differs from the header's */

/* The header of every packet: five little-endian 32-bit words, no gaps.
 * (The hosts this library runs on are little-endian, so the struct is the
 * wire image.) The magic and the command codes are the agent link's, kept
 * with the phone-side programs' in devicewire.h; the library checks at
 * compile time that this struct matches that header field for field. */
typedef struct PacketHeader {
    uint32_t magic;   /* 0xF0CF9CFC */
    uint32_t length;  /* payload bytes that follow */
    uint32_t command; /* request code; answers echo it */
    uint32_t crc;     /* get_crc32 of the payload where the request kind uses one, else 0 */
    uint32_t result;  /* 0 in requests; 0 or the peer's error code in answers */
} PacketHeader;

/* One TCP connection to the agent or the scanner. */
typedef struct NetConnection {
    int socket;           /* connected stream socket; -1 once closed */
    uint32_t reserved[2]; /* cleared at open and close */
    uint32_t error;       /* sticky error number; 0 while healthy */
    char host[32];        /* host text it was opened with, NUL-terminated */
    uint16_t port;        /* port it was opened with */
    pthread_mutex_t lock; /* makes one request and its answer one exchange */
    int timeout;          /* seconds a transfer may wait for the peer; 0: no limit */
} NetConnection;

/* Connects to host (dotted IPv4) and port. Returns a new connection, or
 * NULL when the socket cannot be made, the host text is not an address or
 * the connect fails. */
DEVLINK_API NetConnection *NetConnectionOpen(const char *host, uint16_t port);

/* The host port that the phone's port `devicePort` is forwarded to (see
 * DEVLINK_FORWARD_BASE_ENV): the same port unless that variable holds a
 * valid base. */
DEVLINK_API uint16_t NetConnectionHostPort(uint16_t devicePort);

/* Sends / receives exactly `count` bytes (flags go to send/recv). Returns
 * `count`, or the bytes done before a failure (the failure's error number
 * is then stored in the connection), or -1 at once when the connection's
 * error is already set. A peer that closes the stream counts as error 22. */
DEVLINK_API ssize_t NetConnectionSend(NetConnection *conn, const void *bytes, size_t count, int flags);
DEVLINK_API ssize_t NetConnectionRecv(NetConnection *conn, void *buffer, size_t count, int flags);

DEVLINK_API void NetConnectionLock(NetConnection *conn);
DEVLINK_API void NetConnectionUnlock(NetConnection *conn);

/* Shuts down and closes the socket (waking a thread blocked in a receive
 * on it) and clears the error and reserved words. The record stays valid,
 * because another thread may still hold it; it cannot be reopened. NULL is
 * ignored. */
DEVLINK_API void NetConnectionClose(NetConnection *conn);

/* Closes the connection if still open and releases the record. Only for the
 * owner, once no other thread uses the record. NULL is ignored. */
DEVLINK_API void NetConnectionFree(NetConnection *conn);

/* Limits how long a send or receive on the connection waits for the peer:
 * when `seconds` pass with no byte moving, the transfer fails with
 * ETIMEDOUT (stored like any transfer failure). The limit is on silence,
 * not on the whole transfer, so a slow peer that keeps sending is never cut
 * off. 0 or less: no limit (the default). Returns 0, or EINVAL for NULL. */
DEVLINK_API int NetConnectionSetTimeout(NetConnection *conn, int seconds);

/* Called while a transfer of the calling thread waits for a silent peer:
 * after each second in which no byte moved. A non-zero return gives the
 * transfer up with ECANCELED (stored like any transfer failure). It runs
 * inside the transfer, with the connection's lock held by the exchange, so
 * it must not use the connection. */
typedef int (*NetConnectionWaitCallback)(void *context);

/* Sets the calling thread's wait callback (NULL: none) for transfers on
 * any connection; other threads are not affected. */
DEVLINK_API void NetConnectionSetThreadWaitCallback(NetConnectionWaitCallback callback, void *context);

/* Readiness ping: a bare header with command 0; the peer answers the four
 * bytes 00 00 00 01. Returns 0 for that answer, -2 when the ping could not
 * be sent, -3 when the receive was refused because the connection had
 * already failed, -4 for any other answer. */
DEVLINK_API int TestPing(NetConnection *conn);

/* Reflected table CRC-32 (polynomial 0xEDB88320) without the usual
 * inversions: start with `start` (0 for a fresh checksum). "abc" gives
 * 0xCA6598D0; no bytes give `start`. */
DEVLINK_API uint32_t get_crc32(const void *data, size_t length, uint32_t start);

DEVLINK_EXTERN_C_END

#ifdef __cplusplus
static_assert(sizeof(PacketHeader) == 20, "PacketHeader is the 20-byte wire header");
#endif

#endif
