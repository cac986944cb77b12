#include "HostileSectors.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace testdisk_tests {

namespace {

constexpr size_t kSector = 512;

void put(Bytes& sector, size_t at, std::initializer_list<int> bytes) {
    for (int b : bytes) sector[at++] = static_cast<uint8_t>(b);
}
void putText(Bytes& sector, size_t at, const char* text) { std::memcpy(sector.data() + at, text, std::strlen(text)); }

uint8_t crc8(const uint8_t* p, size_t n) {
    uint8_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = static_cast<uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

uint16_t crc16(const uint8_t* p, size_t n) {
    uint16_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        crc ^= static_cast<uint16_t>(p[i] << 8);
        for (int k = 0; k < 8; ++k) crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1);
    }
    return crc;
}

// One sector; whatever it leaves alone is filler that matches nothing.
Bytes hostileSector(const std::string& kind) {
    Bytes s(kSector, 'x');
    if (kind == "pdf") {
        putText(s, 0, "%PDF-1.4\n");  // and no end marker anywhere
    } else if (kind == "gif") {
        putText(s, 0, "GIF89a");
        put(s, 6, {1, 0, 1, 0, 0, 0, 0});  // 1x1, no colour table
        put(s, 13, {0x21, 0xFE, 0xFF});    // a comment whose sub-blocks run on:
        s[271] = 0xFF;                     // 15 -> 271 -> 527 (the next sector's 15)
    } else if (kind == "mp4") {
        put(s, 0, {0, 0, 0, 24});
        putText(s, 4, "ftypisom");
        put(s, 12, {0, 0, 2, 0});
        putText(s, 16, "isommp41");
        put(s, 24, {0, 0, 2, 0});  // a 512-byte "free" atom to the next sector's 24
        putText(s, 28, "free");
    } else if (kind == "jpg") {
        put(s, 0, {0xFF, 0xD8, 0xFF, 0xE0, 0x01, 0xFE});  // APP0 of 510 bytes to the next sector's 2
    } else if (kind == "png") {
        put(s, 0, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13});
        putText(s, 12, "IHDR");
        put(s, 33, {0, 0, 0x01, 0xF4});  // a 500-byte chunk to the next sector's 33
        putText(s, 37, "teXt");
    } else if (kind == "flac") {
        putText(s, 0, "fLaC");
        put(s, 4, {0, 0, 0, 34});
        put(s, 8, {0x10, 0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0x0A, 0xC4, 0x42, 0xF0, 0, 0, 0, 0});
        put(s, 42, {1, 0, 0x01, 0xFC});  // padding, never the last block, to the next sector's 42
    } else if (kind == "mpg") {
        // Pack headers with two stuffing bytes, end to end; no packet ever follows.
        for (size_t at = 0; at < kSector; at += 16) {
            put(s, at, {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 1, 0x89, 0xC3, 0xFA, 0xFF, 0xFF});
        }
    } else if (kind == "flac-frames") {
        // Metadata that ends at once, then one 512-byte frame per sector (a
        // verbatim subframe whose samples hold the next sector's header),
        // and far more samples announced than the frames ever give.
        putText(s, 0, "fLaC");
        put(s, 4, {0x80, 0, 0, 34});
        put(s, 8, {0x10, 0, 0x10, 0, 0, 0, 0, 0, 0, 0});
        put(s, 18, {0x0A, 0xC4, 0x40, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF});  // 44.1 kHz, mono, 8 bits, 2^36-1 samples
        put(s, 42, {0xFF, 0xF8, 0x79, 0x02, 0x00, 0x01, 0xF4});  // 501 samples of 8 bits
        s[49] = crc8(s.data() + 42, 7);
        s[50] = 0x02;  // verbatim subframe
        // The frame's CRC-16 covers this sector from 42 and the next one's
        // first 40 bytes, and sits in the next one's bytes 40 and 41.
        Bytes frame(s.begin() + 42, s.end());
        frame.insert(frame.end(), s.begin(), s.begin() + 40);
        uint16_t crc = crc16(frame.data(), frame.size());
        s[40] = static_cast<uint8_t>(crc >> 8);
        s[41] = static_cast<uint8_t>(crc);
    } else if (kind == "zip" || kind == "zip-dd") {
        // A stored entry whose data runs to the next sector's entry; with a
        // data descriptor (zip-dd) the end record is searched for instead.
        putText(s, 0, "PK\x03\x04");
        put(s, 4, {20, 0, kind == "zip" ? 0 : 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        put(s, 18, {0xE1, 1, 0, 0, 0xE1, 1, 0, 0, 1, 0, 0, 0});  // 481 bytes, a 1-letter name
        s[30] = 'a';
    } else {
        throw std::invalid_argument("no hostile sector of kind " + kind);
    }
    return s;
}

}  // namespace

std::vector<std::string> hostileKinds() {
    return {"pdf", "gif", "mp4", "jpg", "png", "flac", "flac-frames", "mpg", "zip", "zip-dd"};
}

Bytes hostileArea(const std::string& kind, size_t bytes) {
    Bytes sector = hostileSector(kind);
    Bytes area(bytes);
    for (size_t at = 0; at < bytes; at += kSector) {
        std::memcpy(area.data() + at, sector.data(), std::min(kSector, bytes - at));
    }
    return area;
}

}  // namespace testdisk_tests
