// The phone's own loopback address (127.0.0.N), on which its agent and
// scanner listen. Every simulated phone on the computer needs one of its
// own, also across test suites and demos run side by side. Header only:
// tests that start a phone-side program on an address of their own take
// it the same way.
#pragma once

#include <arpa/inet.h>
#include <cstddef>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace phonesim {

// Holds one address for the life of this object. The lock is an abstract
// unix socket named after the address: only one process can bind it, and
// the kernel lets it go when the process ends, however it ends.
class PhoneAddress {
public:
    PhoneAddress() = default;
    ~PhoneAddress();
    PhoneAddress(const PhoneAddress&) = delete;
    PhoneAddress& operator=(const PhoneAddress&) = delete;

    // Takes `wanted`, or with an empty `wanted` the first free 127.0.0.N
    // from N = 2 + hint % 253 on. An address counts as free when no other
    // simulated phone holds it and its device ports can be bound. False
    // with a reason when none could be had.
    bool take(const std::string& wanted, unsigned hint, std::string* error);
    const std::string& address() const { return address_; }

private:
    bool tryTake(const std::string& address);

    int lockFd_ = -1;
    std::string address_;
};

namespace phone_address_detail {

// The agent's and the scanner's ports (files, media, scan control, notifications).
inline constexpr int kDevicePorts[] = {10240, 10241, 10242, 10243};

inline bool portFree(const std::string& address, int port)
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

}  // namespace phone_address_detail

inline PhoneAddress::~PhoneAddress()
{
    if (lockFd_ >= 0)
        close(lockFd_);
}

inline bool PhoneAddress::tryTake(const std::string& address)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::string name = "phonesim-phone-address-" + address;
    memcpy(a.sun_path + 1, name.data(), name.size());  // leading NUL: abstract name
    socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), length) != 0) {
        close(fd);
        return false;
    }
    for (int port : phone_address_detail::kDevicePorts) {
        if (!phone_address_detail::portFree(address, port)) {
            close(fd);
            return false;
        }
    }
    if (lockFd_ >= 0)
        close(lockFd_);
    lockFd_ = fd;
    address_ = address;
    return true;
}

inline bool PhoneAddress::take(const std::string& wanted, unsigned hint, std::string* error)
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
