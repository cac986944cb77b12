// adb's wire messages as the phone's adbd sees them: a 24-byte header of six
// little-endian words followed by the payload.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace phonesim {

enum AdbCommand : uint32_t {
    A_SYNC = 0x434e5953,
    A_CNXN = 0x4e584e43,
    A_AUTH = 0x48545541,
    A_OPEN = 0x4e45504f,
    A_OKAY = 0x59414b4f,
    A_CLSE = 0x45534c43,
    A_WRTE = 0x45545257,
};

constexpr uint32_t kAdbVersion = 0x01000001;
// From this version on neither side checks data_check: a peer that
// announces it is sent 0 there.
constexpr uint32_t kVersionSkipChecksum = 0x01000001;
constexpr uint32_t kDeviceMaxData = 256 * 1024;
constexpr uint32_t kHostMaxPayloadLimit = 1024 * 1024;  // refuse anything larger

enum AuthType : uint32_t { AUTH_TOKEN = 1, AUTH_SIGNATURE = 2, AUTH_RSAPUBLICKEY = 3 };

struct AdbMessage {
    uint32_t command = 0;
    uint32_t arg0 = 0;
    uint32_t arg1 = 0;
    std::string data;
};

// Reads one whole message from a blocking socket; false on end of stream or a
// malformed header (bad magic, payload over the limit).
bool readAdbMessage(int fd, AdbMessage& message);

using AdbHeader = std::array<char, 24>;

// The header of a message carrying `data`; data_check is the plain byte sum
// when `withChecksum`, else 0.
AdbHeader encodeAdbHeader(uint32_t command, uint32_t arg0, uint32_t arg1, std::string_view data, bool withChecksum);

// Writes a header and its payload in one go (no copy into one buffer);
// false when the peer is gone.
bool writeAdbMessage(int fd, const AdbHeader& header, std::string_view data);

// Writes all bytes; false when the peer is gone.
bool writeAll(int fd, const char* data, size_t size);
bool readExactly(int fd, char* data, size_t size);

std::string commandName(uint32_t command);

}  // namespace phonesim
