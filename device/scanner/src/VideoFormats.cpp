// ISO base media (MP4, 3GP, MOV, HEIF) and MPEG program streams.
#include <cstring>

#include "Bytes.h"
#include "Formats.h"

namespace testdisk {

// ---- ISO base media / QuickTime: a chain of top-level atoms, each with
// its own size; the file ends at the first thing that is not one.

namespace {

bool isType(const uint8_t* t, const char* name) { return std::memcmp(t, name, 4) == 0; }

bool isKnownTopLevelAtom(const uint8_t* t) {
    static const char* const kAtoms[] = {"moov", "mdat", "free", "skip", "wide", "pnot", "uuid", "meta",
                                         "udta", "pdin", "moof", "mfra", "sidx", "styp", "junk", "PICT",
                                         "prfl", "ssix", "emsg", "prft", "mvhd"};
    for (const char* a : kAtoms) {
        if (isType(t, a)) return true;
    }
    return false;
}

const char* extensionForBrand(const uint8_t* brand) {
    if (isType(brand, "qt  ")) return "mov";
    if (std::memcmp(brand, "3gp", 3) == 0 || std::memcmp(brand, "3g2", 3) == 0 || std::memcmp(brand, "3ge", 3) == 0 ||
        std::memcmp(brand, "3gs", 3) == 0)
        return "3gp";
    if (isType(brand, "M4A ") || isType(brand, "M4B ")) return "m4a";
    if (isType(brand, "heic") || isType(brand, "heix") || isType(brand, "mif1") || isType(brand, "msf1"))
        return "heic";
    return "mp4";
}

bool isPrintable4(const uint8_t* t) {
    for (int i = 0; i < 4; ++i) {
        if (t[i] < 0x20 || t[i] > 0x7E) return false;
    }
    return true;
}

}  // namespace

bool matchIsoMedia(const uint8_t* h) {
    uint32_t size = be32(h);
    return isType(h + 4, "ftyp") && size >= 16 && size <= 4096 && size % 4 == 0 && isPrintable4(h + 8);
}

bool matchQuickTime(const uint8_t* h) {
    // Old QuickTime files begin with "wide" + "mdat" or with "moov".
    if (isType(h + 4, "wide") && be32(h) == 8 && isType(h + 12, "mdat")) return true;
    if (isType(h + 4, "moov") && be32(h) >= 16 && isType(h + 12, "mvhd")) return true;
    return false;
}

bool walkIsoMedia(StreamCursor& c, Carve& out) {
    const uint8_t* p = c.at(0, 16);
    if (!p) return false;
    const char* extension = "mov";
    if (isType(p + 4, "ftyp")) extension = extensionForBrand(p + 8);
    bool heif = std::strcmp(extension, "heic") == 0;
    bool sawMovie = false;
    bool sawData = false;
    bool sawMeta = false;
    uint64_t off = 0;
    for (;;) {
        uint32_t state = (sawMovie ? 1 : 0) | (sawData ? 2 : 0) | (sawMeta ? 4 : 0) | (heif ? 8 : 0);
        if (off > 0 && !c.step(off, state)) return false;
        p = c.at(off, 16);
        if (!p) {
            if (off == c.limit()) break;  // ends exactly at the area's end
            p = c.at(off, 8);
            if (!p) break;
        }
        uint64_t size = be32(p);
        const uint8_t* type = p + 4;
        if (off > 0 && isType(type, "ftyp")) break;  // the next file
        if (off > 0 && !isKnownTopLevelAtom(type)) break;
        if (size == 1) {
            if (!c.at(off, 16)) break;
            size = be64(p + 8);
            if (size < 16) break;
        } else if (size < 8) {
            break;  // includes 0, "to the end of the file", which cannot be sized here
        }
        if (size > c.limit() - off) return false;  // cut short or a broken size
        if (isType(type, "moov")) sawMovie = true;
        if (isType(type, "mdat")) sawData = true;
        if (isType(type, "meta")) sawMeta = true;
        if (isType(type, "moof")) sawMovie = true;
        off += size;
    }
    if (!sawData || !(sawMovie || (heif && sawMeta))) return false;
    out.size = off;
    out.extension = extension;
    return true;
}

// ---- MPEG-1/2 program stream: pack headers, system headers and PES
// packets, each with its own length, up to the end code.

bool matchMpegPs(const uint8_t* h) {
    if (h[0] != 0 || h[1] != 0 || h[2] != 1 || h[3] != 0xBA) return false;
    return (h[4] & 0xC4) == 0x44 || (h[4] & 0xF1) == 0x21;
}

bool walkMpegPs(StreamCursor& c, Carve& out) {
    uint64_t off = 0;
    unsigned packs = 0;
    unsigned packets = 0;
    bool ended = false;
    for (;;) {
        // What the end needs: four packs (or the end code) and one packet.
        if (!c.step(off, (packs < 4 ? packs : 4) | (packets > 0 ? 8 : 0))) return false;
        const uint8_t* p = c.at(off, 14);
        if (!p) {
            p = c.at(off, 4);
            if (p && p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == 0xB9) {
                off += 4;
                ended = true;
            }
            break;
        }
        if (p[0] != 0 || p[1] != 0 || p[2] != 1) break;
        uint8_t code = p[3];
        uint64_t len;
        if (code == 0xBA) {
            if ((p[4] & 0xC0) == 0x40) {
                len = 14 + (p[13] & 7);
            } else if ((p[4] & 0xF0) == 0x20) {
                len = 12;
            } else {
                break;
            }
            ++packs;
        } else if (code == 0xB9) {
            off += 4;
            ended = true;
            break;
        } else if (code >= 0xBB) {
            len = 6 + uint64_t{be16(p + 4)};
            ++packets;
        } else {
            break;
        }
        off += len;
    }
    if (off > c.limit() || packets == 0 || (!ended && packs < 4)) return false;
    out.size = off;
    out.extension = "mpg";
    return true;
}

}  // namespace testdisk
