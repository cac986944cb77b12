#include "devicewire/devicewire.h"

#include <array>

namespace {

// The table of the common reflected CRC-32 (polynomial 0xEDB88320).
constexpr std::array<uint32_t, 256> makeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1u) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        table[n] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = makeCrcTable();

} // namespace

uint32_t devicewire_crc32(const void *data, size_t length, uint32_t start) {
    // No initial or final inversion: the agent link's checksum differs from
    // the usual CRC-32 value on purpose.
    const auto *bytes = static_cast<const unsigned char *>(data);
    uint32_t crc = start;
    for (size_t i = 0; i < length; ++i)
        crc = (crc >> 8) ^ kCrcTable[(crc ^ bytes[i]) & 0xFFu];
    return crc;
}
