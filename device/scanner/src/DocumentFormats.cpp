// PDF and Office Open XML (DOCX, XLSX, PPTX) documents.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Bytes.h"
#include "Formats.h"

namespace testdisk {

// ---- PDF: the size of a linearized file is in its first object; other
// files end after their last "%%EOF" (incremental updates add more), which
// is looked for until the data turns into zeroes or another file.

bool matchPdf(const uint8_t* h) {
    return std::memcmp(h, "%PDF-", 5) == 0 && h[5] >= '1' && h[5] <= '2' && h[6] == '.';
}

namespace {

uint64_t afterEndOfLine(StreamCursor& c, uint64_t off) {
    const uint8_t* p = c.at(off, 1);
    if (p && *p == '\r') {
        ++off;
        p = c.at(off, 1);
    }
    if (p && *p == '\n') ++off;
    return off;
}

// The /L entry of a linearization dictionary, when the first kilobyte has one.
uint64_t linearizedLength(StreamCursor& c) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(1024, c.limit()));
    const uint8_t* p = c.at(0, n);
    if (!p) return 0;
    std::string head(reinterpret_cast<const char*>(p), n);
    size_t lin = head.find("/Linearized");
    if (lin == std::string::npos) return 0;
    size_t end = head.find(">>", lin);
    size_t l = head.find("/L ", lin);
    if (l == std::string::npos || (end != std::string::npos && l > end)) return 0;
    return std::strtoull(head.c_str() + l + 3, nullptr, 10);
}

}  // namespace

bool walkPdf(StreamCursor& c, Carve& out) {
    static const char kEof[] = "%%EOF";
    uint64_t declared = linearizedLength(c);
    if (declared > 16 && declared <= c.limit()) {
        // Trust /L only when an end marker sits right before it.
        uint64_t from = declared > 32 ? declared - 32 : 0;
        uint64_t hit = c.find(from, declared, kEof, 5);
        if (hit != StreamCursor::kNotFound) {
            out.size = declared;
            out.extension = "pdf";
            return true;
        }
    }
    uint64_t end = 0;
    uint64_t off = 0;
    constexpr uint64_t kSector = 512;
    // Until a first end marker the walk only depends on where the file's
    // 4 KiB blocks fall (zeroed blocks end it); after one it succeeds.
    const uint32_t blockPhase = static_cast<uint32_t>(c.start() % 4096 / kSector);
    // Incremental updates are small: give up looking for a later marker
    // this far past the last one.
    constexpr uint64_t kTrailingSearch = 8u << 20;
    while (off < c.limit() && (end == 0 || off < end + kTrailingSearch)) {
        // Check each sector boundary: zeroes or, once an end marker was
        // seen, a new file's header close the search.
        if (off % kSector == 0 && off > 0) {
            if (end == 0 && !c.step(off, blockPhase)) return false;
            const uint8_t* head = c.at(off, kHeadBytes);
            if (!head) break;
            if (end > 0 && end <= off && startsKnownFile(head)) break;
            if (off % 4096 == 0) {
                const uint8_t* block = c.at(off, 4096);
                if (block && isZeroes(block, 4096)) break;
            }
        }
        uint64_t sectorEnd = std::min(c.limit(), (off / kSector + 1) * kSector);
        // A marker may straddle the boundary: search 4 bytes past it.
        uint64_t hit = c.find(off, std::min(c.limit(), sectorEnd + 4), kEof, 5);
        if (hit != StreamCursor::kNotFound && hit < sectorEnd) {
            end = afterEndOfLine(c, hit + 5);
            off = hit + 5;
            continue;
        }
        off = sectorEnd;
    }
    if (end == 0) return false;
    out.size = end;
    out.extension = "pdf";
    return true;
}

// ---- ZIP-based Office documents: follow the local entries to the central
// directory and its end record (or search for the end record when entries
// use data descriptors); the end record must point back at the directory.
// The entry names tell DOCX, XLSX and PPTX apart; other archives are left.

bool matchZip(const uint8_t* h) {
    if (std::memcmp(h, "PK\x03\x04", 4) != 0) return false;
    uint16_t nameLength = le16(h + 26);
    return nameLength > 0 && nameLength < 1024 && le16(h + 8) <= 14;  // stored or deflated etc.
}

namespace {

constexpr uint64_t kZipSearchLimit = 256u << 20;

// Checks an end-of-central-directory record at `eocd`; gives the end of
// the archive and the directory's place.
bool checkEndRecord(StreamCursor& c, uint64_t eocd, uint64_t& end, uint64_t& dirStart, uint64_t& entries) {
    const uint8_t* p = c.at(eocd, 22);
    if (!p || std::memcmp(p, "PK\x05\x06", 4) != 0) return false;
    entries = le16(p + 10);
    uint64_t dirSize = le32(p + 12);
    dirStart = le32(p + 16);
    if (dirStart + dirSize != eocd || entries == 0) return false;
    end = eocd + 22 + le16(p + 20);
    return end <= c.limit();
}

const char* officeExtension(StreamCursor& c, uint64_t dirStart, uint64_t entries) {
    uint64_t off = dirStart;
    for (uint64_t i = 0; i < entries; ++i) {
        const uint8_t* p = c.at(off, 46);
        if (!p || std::memcmp(p, "PK\x01\x02", 4) != 0) return nullptr;
        uint16_t nameLength = le16(p + 28);
        uint64_t next = off + 46 + nameLength + le16(p + 30) + le16(p + 32);
        const uint8_t* name = c.at(off + 46, nameLength);
        if (!name) return nullptr;
        auto startsWith = [&](const char* prefix) {
            size_t n = std::strlen(prefix);
            return nameLength >= n && std::memcmp(name, prefix, n) == 0;
        };
        if (startsWith("word/")) return "docx";
        if (startsWith("xl/")) return "xlsx";
        if (startsWith("ppt/")) return "pptx";
        off = next;
    }
    return nullptr;
}

}  // namespace

namespace {

enum ZipState : uint64_t { kZipLocalEntries = 1, kZipDirectory = 2 };

// The start of the archive an end record describes (its directory lies
// right before it, at the offset it gives from that start).
bool archiveStartOf(uint64_t areaOffset, const uint8_t* p, uint64_t& start) {
    uint64_t behind = uint64_t{le32(p + 12)} + le32(p + 16);
    if (le16(p + 10) == 0 || behind > areaOffset) return false;
    start = areaOffset - behind;
    return true;
}

const StreamCursor::RecordKind kEndRecord = {"PK\x05\x06", 22, archiveStartOf};

}  // namespace

bool walkOfficeZip(StreamCursor& c, Carve& out) {
    uint64_t off = 0;
    bool descriptors = false;
    for (;;) {
        if (off > 0 && !c.step(off, kZipLocalEntries)) return false;
        const uint8_t* p = c.at(off, 30);
        if (!p) return false;
        if (std::memcmp(p, "PK\x03\x04", 4) != 0) break;
        if (le16(p + 6) & 0x08) {
            descriptors = true;
            break;
        }
        off += 30 + uint64_t{le16(p + 26)} + le16(p + 28) + le32(p + 18);
    }
    uint64_t end = 0, dirStart = 0, entries = 0;
    if (!descriptors) {
        // The central directory follows the entries; its end record follows it.
        uint64_t dir = off;
        for (;;) {
            if (!c.step(dir, kZipDirectory)) return false;
            const uint8_t* p = c.at(dir, 46);
            if (!p || std::memcmp(p, "PK\x01\x02", 4) != 0) break;
            dir += 46 + uint64_t{le16(p + 28)} + le16(p + 30) + le16(p + 32);
        }
        if (!checkEndRecord(c, dir, end, dirStart, entries) || dirStart != off) {
            // An end record there names the one start it could close.
            const uint8_t* p = c.at(dir, 22);
            uint64_t start = 0;
            if (p && std::memcmp(p, "PK\x05\x06", 4) == 0 && archiveStartOf(c.start() + dir, p, start) &&
                start != c.start())
                c.failureSpares(start);
            return false;
        }
    } else {
        // Only an end record naming this very start can close the archive;
        // whether one comes depends on the start, so a failure from here on
        // proves nothing for others.
        c.failureIsOwn();
        uint64_t from = off;
        uint64_t to = std::min(c.limit(), kZipSearchLimit);
        for (;;) {
            uint64_t hit = c.findRecord(from, to, kEndRecord, c.start());
            if (hit == StreamCursor::kNotFound) return false;
            if (checkEndRecord(c, hit, end, dirStart, entries)) break;
            from = hit + 1;
        }
    }
    const char* extension = officeExtension(c, dirStart, entries);
    if (!extension) return false;
    out.size = end;
    out.extension = extension;
    return true;
}

}  // namespace testdisk
