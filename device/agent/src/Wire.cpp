/*
 * Computes a table-driven checksum: a 256-entry table is built at compile time, and each input
 * byte indexes it.
 */
#include "Wire.h"

#include <array>

namespace agent {
namespace {

constexpr std::array<uint32_t, 256> makeTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1u) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        table[n] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kTable = makeTable();

} // namespace

// No final step touches the result, so passing one call's result as the next start continues over
// split input.
uint32_t crc32(const void *data, size_t length, uint32_t start) {
    const auto *bytes = static_cast<const unsigned char *>(data);
    uint32_t crc = start;
    for (size_t i = 0; i < length; ++i)
        crc = (crc >> 8) ^ kTable[(crc ^ bytes[i]) & 0xFFu];
    return crc;
}

} // namespace agent
