#ifndef DEVICEWIRE_H
#define DEVICEWIRE_H

/* The agent link as both ends speak it: the frame header, the command codes
 * and the payload checksum. The host library (libdevlink) and the
 * phone-side programs (agent, scanner) all include this header, so the
 * protocol is written down once.
 *
 * A packet is a 20-byte header of five little-endian 32-bit words, no gaps,
 * followed by `length` payload bytes. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The phone's ports (adb forwards each to the host's loopback interface). */
#define DEVICEWIRE_FILE_PORT 10240   /* agent: remote files */
#define DEVICEWIRE_MEDIA_PORT 10241  /* agent: ping and media catalogue */
#define DEVICEWIRE_SCAN_PORT 10242   /* scanner: control requests */
#define DEVICEWIRE_NOTIFY_PORT 10243 /* scanner: notifications */

#define DEVICEWIRE_MAGIC 0xF0CF9CFCu
#define DEVICEWIRE_HEADER_SIZE 20

/* The header's fields in wire order (the struct is the wire image on a
 * little-endian machine; the encode and decode helpers work everywhere). */
typedef struct DeviceWireHeader {
    uint32_t magic;   /* DEVICEWIRE_MAGIC */
    uint32_t length;  /* payload bytes that follow */
    uint32_t command; /* request code; answers echo it, notifications carry their own */
    uint32_t crc;     /* devicewire_crc32 of the payload where the request kind uses one, else 0 */
    uint32_t result;  /* 0 in requests; 0 or the answering side's error code in answers */
} DeviceWireHeader;

/* Request and notification codes (the `command` field). */
enum DeviceWireCommand {
    DEVICEWIRE_PING = 0,
    DEVICEWIRE_FILE_OPEN = 1,
    DEVICEWIRE_FILE_CLOSE = 2,
    DEVICEWIRE_FILE_READ = 3,
    DEVICEWIRE_FILE_WRITE = 4,
    DEVICEWIRE_FILE_TELL = 5,
    DEVICEWIRE_FILE_SEEK = 6,
    DEVICEWIRE_MUSIC_LIST = 101,
    DEVICEWIRE_MUSIC_ADD = 102,
    DEVICEWIRE_MUSIC_DELETE = 103,
    DEVICEWIRE_IMAGE_LIST = 104,
    DEVICEWIRE_IMAGE_ADD = 105,
    DEVICEWIRE_IMAGE_DELETE = 106,
    DEVICEWIRE_VIDEO_LIST = 107,
    DEVICEWIRE_VIDEO_ADD = 108,
    DEVICEWIRE_VIDEO_DELETE = 109,
    DEVICEWIRE_SCAN_START = 201,
    DEVICEWIRE_SCAN_STOP = 202,
    DEVICEWIRE_SCAN_RESUME = 203,
    DEVICEWIRE_SCAN_PAUSE = 204,
    DEVICEWIRE_NOTIFY_PROGRESS = 205,
    DEVICEWIRE_NOTIFY_ERROR = 206,
    DEVICEWIRE_NOTIFY_FILE = 207,
    DEVICEWIRE_SCAN_ERASE = 208
};

/* The payload checksum: the reflected table CRC-32 of polynomial 0xEDB88320
 * without the usual inversions, continued from `start` (0 for a fresh
 * checksum). "abc" gives 0xCA6598D0; no bytes give `start`. */
uint32_t devicewire_crc32(const void *data, size_t length, uint32_t start);

/* Little-endian 32-bit fields. */
static inline void devicewire_put_u32(unsigned char *out, uint32_t value) {
    out[0] = (unsigned char)value;
    out[1] = (unsigned char)(value >> 8);
    out[2] = (unsigned char)(value >> 16);
    out[3] = (unsigned char)(value >> 24);
}
static inline uint32_t devicewire_get_u32(const unsigned char *in) {
    return (uint32_t)in[0] | ((uint32_t)in[1] << 8) | ((uint32_t)in[2] << 16) | ((uint32_t)in[3] << 24);
}

static inline void devicewire_encode_header(const DeviceWireHeader *header, unsigned char *out) {
    devicewire_put_u32(out, header->magic);
    devicewire_put_u32(out + 4, header->length);
    devicewire_put_u32(out + 8, header->command);
    devicewire_put_u32(out + 12, header->crc);
    devicewire_put_u32(out + 16, header->result);
}
static inline DeviceWireHeader devicewire_decode_header(const unsigned char *in) {
    DeviceWireHeader header;
    header.magic = devicewire_get_u32(in);
    header.length = devicewire_get_u32(in + 4);
    header.command = devicewire_get_u32(in + 8);
    header.crc = devicewire_get_u32(in + 12);
    header.result = devicewire_get_u32(in + 16);
    return header;
}

#ifdef __cplusplus
} /* extern "C" */

static_assert(sizeof(DeviceWireHeader) == DEVICEWIRE_HEADER_SIZE, "the header struct is the wire image");

/* The same helpers under C++ names for the phone-side programs. */
namespace devicewire {

using Header = DeviceWireHeader;
constexpr uint32_t kMagic = DEVICEWIRE_MAGIC;
constexpr size_t kHeaderSize = DEVICEWIRE_HEADER_SIZE;

/* A header with the magic set. */
constexpr Header makeHeader(uint32_t command, uint32_t length = 0, uint32_t crc = 0, uint32_t result = 0) {
    return Header{kMagic, length, command, crc, result};
}
inline void encodeHeader(const Header &header, unsigned char out[kHeaderSize]) {
    devicewire_encode_header(&header, out);
}
inline Header decodeHeader(const unsigned char in[kHeaderSize]) { return devicewire_decode_header(in); }
inline void putU32(unsigned char *out, uint32_t value) { devicewire_put_u32(out, value); }
inline uint32_t getU32(const unsigned char *in) { return devicewire_get_u32(in); }
inline uint32_t crc32(const void *data, size_t length, uint32_t start = 0) {
    return devicewire_crc32(data, length, start);
}

} // namespace devicewire
#else
_Static_assert(sizeof(DeviceWireHeader) == DEVICEWIRE_HEADER_SIZE, "the header struct is the wire image");
#endif

#endif
