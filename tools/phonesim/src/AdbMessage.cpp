/*
 * Moves adb messages between a file descriptor and AdbMessage values. readExactly and writeAll
 * loop over short reads and writes. readAdbMessage decodes and checks the 24-byte header before it
 * reads the payload, while encodeAdbHeader and writeAdbMessage build and send the reverse. Every
 * word is little-endian, so 0x01000001 goes out as the bytes 01 00 00 01.
 */
#include "AdbMessage.h"

#include <cerrno>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace phonesim {

namespace {

uint32_t readLe32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void putLe32(char* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = char((value >> (8 * i)) & 0xff);
}

}  // namespace

// A read of 0 (end of stream), or any error other than EINTR, fails the whole call, even after
// part of the buffer was filled.
bool readExactly(int fd, char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

bool writeAll(int fd, const char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a signal; a descriptor
        // that is not a socket, such as a pipe, falls back to plain write.
        ssize_t n = ::send(fd, data + done, size - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == ENOTSOCK)
            n = ::write(fd, data + done, size - done);
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

bool readAdbMessage(int fd, AdbMessage& message)
{
    unsigned char header[24];
    if (!readExactly(fd, reinterpret_cast<char*>(header), sizeof header))
        return false;
    message.command = readLe32(header);
    message.arg0 = readLe32(header + 4);
    message.arg1 = readLe32(header + 8);
    uint32_t length = readLe32(header + 12);
    uint32_t magic = readLe32(header + 20);
    // The data_check word at offset 16 is never examined, so only the magic and the payload limit
    // can reject a header. The fields decoded so far stay in message even when false is returned.
    if (magic != (message.command ^ 0xffffffffu) || length > kHostMaxPayloadLimit)
        return false;
    message.data.assign(length, '\0');
    return length == 0 || readExactly(fd, message.data.data(), length);
}

AdbHeader encodeAdbHeader(uint32_t command, uint32_t arg0, uint32_t arg1, std::string_view data, bool withChecksum)
{
    uint32_t sum = 0;
    if (withChecksum)
        for (unsigned char c : data)
            sum += c;
    AdbHeader header;
    putLe32(header.data(), command);
    putLe32(header.data() + 4, arg0);
    putLe32(header.data() + 8, arg1);
    putLe32(header.data() + 12, uint32_t(data.size()));
    putLe32(header.data() + 16, sum);
    putLe32(header.data() + 20, command ^ 0xffffffffu);
    return header;
}

bool writeAdbMessage(int fd, const AdbHeader& header, std::string_view data)
{
    iovec parts[2] = {{const_cast<char*>(header.data()), header.size()},
                      {const_cast<char*>(data.data()), data.size()}};
    msghdr message{};
    message.msg_iov = parts;
    // An empty payload sends the header part alone.
    message.msg_iovlen = data.empty() ? 1 : 2;
    size_t left = header.size() + data.size();
    while (left > 0) {
        ssize_t n = ::sendmsg(fd, &message, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        // Example: with a 24-byte header, 100 bytes of data and sendmsg returning 30, left becomes
        // 94, the header part is dropped leaving n at 6, and the data part then starts 6 bytes in
        // with 94 left.
        left -= size_t(n);
        // Step over what went out; the rest of a part is sent next time.
        while (message.msg_iovlen > 0 && size_t(n) >= message.msg_iov->iov_len) {
            n -= ssize_t(message.msg_iov->iov_len);
            ++message.msg_iov;
            --message.msg_iovlen;
        }
        if (message.msg_iovlen > 0) {
            message.msg_iov->iov_base = static_cast<char*>(message.msg_iov->iov_base) + n;
            message.msg_iov->iov_len -= size_t(n);
        }
    }
    return true;
}

// Spells the command's four bytes in wire order, lowest byte first.
std::string commandName(uint32_t command)
{
    std::string name;
    for (int i = 0; i < 4; ++i)
        name.push_back(char((command >> (8 * i)) & 0xff));
    return name;
}

}  // namespace phonesim
