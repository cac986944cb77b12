/*
 * Claims a loopback address for one simulated phone and holds it until the object is destroyed or
 * takes another. take picks the candidates and tryTake tests each one: it first binds an abstract
 * unix socket named after the address as a lock, then checks that every device port on that
 * address can be bound. The lock descriptor stays open in lockFd_, so the claim lasts as long as
 * the object keeps it.
 */
#include "PhoneAddress.h"

#include <arpa/inet.h>
#include <cstddef>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace phonesim {

namespace {

// The agent's and the scanner's ports (files, media, scan control, notifications).
constexpr int kDevicePorts[] = {10240, 10241, 10242, 10243};

// Tests whether a port is free by binding a throwaway socket and closing it at once, so the answer
// holds only for that moment. Address text that is not valid IPv4 also gives false.
bool portFree(const std::string& address, int port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);  // as the programs bind
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    bool free = inet_pton(AF_INET, address.c_str(), &a.sin_addr) == 1 &&
                bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return free;
}

}  // namespace

PhoneAddress::~PhoneAddress()
{
    if (lockFd_ >= 0)
        close(lockFd_);
}

bool PhoneAddress::tryTake(const std::string& address)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::string name = "phonesim-phone-address-" + address;
    // The zeroed sockaddr supplies the leading NUL, and the length stops at the end of the name
    // with no trailing NUL, so the abstract name is exactly those bytes.
    memcpy(a.sun_path + 1, name.data(), name.size());  // leading NUL: abstract name
    socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), length) != 0) {
        close(fd);
        return false;
    }
    // The lock is taken before the ports are checked. If any port is busy, closing fd releases the
    // lock again and the address stays unclaimed.
    for (int port : kDevicePorts) {
        if (!portFree(address, port)) {
            close(fd);
            return false;
        }
    }
    // Taking a new address releases the one held before.
    if (lockFd_ >= 0)
        close(lockFd_);
    lockFd_ = fd;
    address_ = address;
    return true;
}

bool PhoneAddress::take(const std::string& wanted, unsigned hint, std::string* error)
{
    if (!wanted.empty()) {
        if (tryTake(wanted))
            return true;
        *error = "the phone address " + wanted + " is in use by another simulated phone or program";
        return false;
    }
    for (unsigned i = 0; i < 253; ++i) {
        if (tryTake("127.0.0." + std::to_string(2 + (hint + i) % 253)))
            return true;
    }
    *error = "no free phone address in 127.0.0.2-254";
    return false;
}

}  // namespace phonesim
