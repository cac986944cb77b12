/*
 * Packs the shared packet header as five little-endian 32-bit words at offsets 0, 4, 8, 12 and 16,
 * unpacks it in the same order, and moves whole buffers over a socket. sendAll and recvAll loop
 * over partial transfers, retry on EINTR, and return false on any other error or when the peer
 * closes.
 */
#include "Wire.h"

#include <cerrno>
#include <sys/socket.h>

#include "Bytes.h"

namespace testdisk {

void encodeHeader(const Header& h, uint8_t out[kHeaderSize]) {
    putLe32(out, h.magic);
    putLe32(out + 4, h.length);
    putLe32(out + 8, h.command);
    putLe32(out + 12, h.crc);
    putLe32(out + 16, h.result);
}

Header decodeHeader(const uint8_t in[kHeaderSize]) {
    return {le32(in), le32(in + 4), le32(in + 8), le32(in + 12), le32(in + 16)};
}

bool sendAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // MSG_NOSIGNAL turns a closed peer into an error return rather than a SIGPIPE that would
        // end the process.
        ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool recvAll(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = ::recv(fd, p, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace testdisk
