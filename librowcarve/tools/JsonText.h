// JSON string quoting for the rowcarve tool: texts carved from raw bytes may
// hold anything, so invalid UTF-8 becomes U+FFFD and control characters are
// escaped.
#ifndef ROWCARVE_JSON_TEXT_H
#define ROWCARVE_JSON_TEXT_H

#include "rowcarve/utf8text.h"

#include <cstddef>
#include <string>

namespace rowcarve {

// Appends size bytes of text as a JSON string.
inline void appendJsonString(std::string &out, const char *text, size_t size) {
    static const char kHex[] = "0123456789abcdef";
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    size_t remaining = size;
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

// Appends text as a JSON string, or null for a null pointer.
inline void appendJsonString(std::string &out, const char *text) {
    if (text == nullptr) {
        out += "null";
        return;
    }
    appendJsonString(out, text, std::char_traits<char>::length(text));
}

}  // namespace rowcarve

#endif
