// UTF-8 checks for texts carved from raw bytes, which may hold anything;
// shared by the carver, its tools and the analyses that read carved records.
#ifndef ROWCARVE_UTF8_TEXT_H
#define ROWCARVE_UTF8_TEXT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace rowcarve {

// Length of the valid UTF-8 sequence at text (1 to 4), or 0 when the bytes
// there are not one (overlong forms, surrogates and values above U+10FFFF
// included).
inline size_t validUtf8Length(const unsigned char *text, size_t available) {
    const unsigned char lead = text[0];
    if (lead < 0x80) return 1;
    size_t length;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (available < length) return 0;
    if (text[1] < low || text[1] > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if (text[i] < 0x80 || text[i] > 0xBF) return 0;
    return length;
}

// Whether the bytes are valid UTF-8 throughout; runs of ASCII, most of any
// text, are checked eight bytes at a time.
inline bool isValidUtf8(const unsigned char *text, size_t size) {
    size_t at = 0;
    while (at < size) {
        if (size - at >= 8) {
            uint64_t word;
            std::memcpy(&word, text + at, sizeof word);
            if ((word & 0x8080808080808080ULL) == 0) {
                at += 8;
                continue;
            }
        }
        const size_t length = validUtf8Length(text + at, size - at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

// The bytes as valid UTF-8: each byte that starts no valid sequence becomes
// U+FFFD, the rest is kept as it is.
inline std::string repairedUtf8(const unsigned char *text, size_t size) {
    if (isValidUtf8(text, size)) return std::string(reinterpret_cast<const char *>(text), size);
    std::string out;
    out.reserve(size);
    size_t at = 0;
    while (at < size) {
        const size_t length = validUtf8Length(text + at, size - at);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++at;
            continue;
        }
        out.append(reinterpret_cast<const char *>(text + at), length);
        at += length;
    }
    return out;
}

}  // namespace rowcarve

#endif
