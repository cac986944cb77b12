// The phone's own loopback address (127.0.0.N), on which its agent and
// scanner listen. Every simulated phone on the computer needs one of its
// own, also across test suites and demos run side by side.
#pragma once

#include <string>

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

}  // namespace phonesim
