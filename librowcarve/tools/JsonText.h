// JSON string quoting for the rowcarve tool: texts carved from raw bytes may
// hold anything, so invalid UTF-8 becomes U+FFFD and control characters are
// escaped.
#ifndef ROWCARVE_JSON_TEXT_H
#define ROWCARVE_JSON_TEXT_H

#include <cstddef>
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

// Appends text as a JSON string, or null for a null pointer.
inline void appendJsonString(std::string &out, const char *text) {
    if (text == nullptr) {
        out += "null";
        return;
    }
    static const char kHex[] = "0123456789abcdef";
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    size_t remaining = std::char_traits<char>::length(text);
    out += '"';
    while (remaining > 0) {
        const unsigned char c = *bytes;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            const size_t length = validUtf8Length(bytes, remaining);
            if (length == 0) {
                out += "\\ufffd";
                ++bytes;
                --remaining;
                continue;
            }
            out.append(reinterpret_cast<const char *>(bytes), length);
            bytes += length;
            remaining -= length;
            continue;
        }
        ++bytes;
        --remaining;
    }
    out += '"';
}

}  // namespace rowcarve

#endif
