#include "AdbMessage.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace phonesim {

namespace {

uint32_t readLe32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void appendLe32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((value >> (8 * i)) & 0xff));
}

}  // namespace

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
    if (magic != (message.command ^ 0xffffffffu) || length > kHostMaxPayloadLimit)
        return false;
    message.data.assign(length, '\0');
    return length == 0 || readExactly(fd, message.data.data(), length);
}

std::string encodeAdbMessage(uint32_t command, uint32_t arg0, uint32_t arg1, const std::string& data)
{
    uint32_t sum = 0;
    for (unsigned char c : data)
        sum += c;
    std::string out;
    out.reserve(24 + data.size());
    appendLe32(out, command);
    appendLe32(out, arg0);
    appendLe32(out, arg1);
    appendLe32(out, uint32_t(data.size()));
    appendLe32(out, sum);
    appendLe32(out, command ^ 0xffffffffu);
    out += data;
    return out;
}

std::string commandName(uint32_t command)
{
    std::string name;
    for (int i = 0; i < 4; ++i)
        name.push_back(char((command >> (8 * i)) & 0xff));
    return name;
}

}  // namespace phonesim
