// MP3 (ID3 tags and MPEG audio frames), Ogg and FLAC.
#include <algorithm>
#include <cstring>

#include "Bytes.h"
#include "Formats.h"

namespace testdisk {

// ---- MPEG audio: frame lengths follow from the bitrate and sample-rate
// tables; tags before (ID3v2) and after (ID3v1) the frames.

namespace {

struct MpegFrame {
    unsigned version;  // 3 = MPEG-1, 2 = MPEG-2, 0 = MPEG-2.5
    unsigned layer;    // 1 = layer III, 2 = layer II, 3 = layer I (header bits)
    unsigned sampleRate;
    unsigned length;
};

bool parseMpegFrame(const uint8_t* h, MpegFrame& f) {
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return false;
    unsigned version = (h[1] >> 3) & 3;
    unsigned layer = (h[1] >> 1) & 3;
    unsigned bitrateIndex = h[2] >> 4;
    unsigned rateIndex = (h[2] >> 2) & 3;
    unsigned padding = (h[2] >> 1) & 1;
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return false;
    if ((h[3] & 3) == 2) return false;  // reserved emphasis
    static const unsigned kBitrates[2][3][15] = {
        {// MPEG-1: layer III, II, I
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}},
        {// MPEG-2 and 2.5
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256}}};
    static const unsigned kRates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    unsigned bitrate = kBitrates[version == 3 ? 0 : 1][layer - 1][bitrateIndex] * 1000;
    unsigned rate = kRates[version][rateIndex];
    unsigned length;
    if (layer == 3) {
        length = (12 * bitrate / rate + padding) * 4;
    } else if (layer == 1 && version != 3) {
        length = 72 * bitrate / rate + padding;
    } else {
        length = 144 * bitrate / rate + padding;
    }
    if (length < 24) return false;
    f = {version, layer, rate, length};
    return true;
}

uint32_t syncSafe(const uint8_t* p) {
    return uint32_t{p[0]} << 21 | uint32_t{p[1]} << 14 | uint32_t{p[2]} << 7 | p[3];
}

}  // namespace

bool matchId3(const uint8_t* h) {
    return h[0] == 'I' && h[1] == 'D' && h[2] == '3' && h[3] >= 2 && h[3] <= 4 && h[4] != 0xFF &&
           ((h[6] | h[7] | h[8] | h[9]) & 0x80) == 0;
}

bool matchMp3Frame(const uint8_t* h) {
    MpegFrame f{}, g{};
    // Layer III only without a tag, and the next frame must follow.
    if (!parseMpegFrame(h, f) || f.layer != 1 || f.length + 4 > kHeadBytes * 8) return false;
    return f.length + 4 <= kHeadBytes ? parseMpegFrame(h + f.length, g) : true;
}

bool walkMp3(StreamCursor& c, Carve& out) {
    uint64_t off = 0;
    const uint8_t* p = c.at(0, 10);
    if (!p) return false;
    bool tagged = matchId3(p);
    if (tagged) {
        off = 10 + uint64_t{syncSafe(p + 6)} + ((p[5] & 0x10) ? 10 : 0);
        // Some writers pad after the tag's stated size.
        for (unsigned skipped = 0; skipped < 4096; ++skipped) {
            const uint8_t* z = c.at(off, 1);
            if (!z || *z != 0) break;
            ++off;
        }
    }
    MpegFrame first{};
    unsigned frames = 0;
    for (;;) {
        p = c.at(off, 4);
        MpegFrame f{};
        if (!p || !parseMpegFrame(p, f)) break;
        if (frames == 0) {
            first = f;
        } else if (f.version != first.version || f.layer != first.layer || f.sampleRate != first.sampleRate) {
            break;
        }
        if (f.length > c.limit() - off) break;
        off += f.length;
        ++frames;
    }
    if (frames < (tagged ? 2u : 8u)) return false;
    p = c.at(off, 3);
    if (p && std::memcmp(p, "TAG", 3) == 0 && c.at(off, 128)) off += 128;
    out.size = off;
    out.extension = "mp3";
    return true;
}

// ---- Ogg: pages with their own CRC; the file ends when every logical
// stream that began has ended.

namespace {

uint32_t oggCrc(const uint8_t* p, size_t n) {
    static uint32_t table[256];
    static bool ready = [] {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            table[i] = r;
        }
        return true;
    }();
    (void)ready;
    uint32_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        // The CRC field itself (bytes 22..25) counts as zero.
        uint8_t b = (i >= 22 && i < 26) ? 0 : p[i];
        crc = (crc << 8) ^ table[((crc >> 24) ^ b) & 0xFF];
    }
    return crc;
}

}  // namespace

bool matchOgg(const uint8_t* h) {
    return std::memcmp(h, "OggS", 4) == 0 && h[4] == 0 && (h[5] & 0x02) && !(h[5] & 0x01);
}

bool walkOgg(StreamCursor& c, Carve& out) {
    uint64_t off = 0;
    unsigned begun = 0, ended = 0, pages = 0;
    for (;;) {
        // The file ends after the page that ends its last stream, or, for
        // writers that never mark the end, after its last valid page.
        const uint8_t* p = c.at(off, 27);
        if (!p || std::memcmp(p, "OggS", 4) != 0 || p[4] != 0) break;
        bool beginning = p[5] & 0x02;
        if (beginning && pages > begun) break;  // a new file's first page
        unsigned segments = p[26];
        const uint8_t* table = c.at(off, 27 + segments);
        if (!table) break;
        size_t size = 27 + segments;
        for (unsigned i = 0; i < segments; ++i) size += table[27 + i];
        const uint8_t* page = c.at(off, size);
        if (!page || oggCrc(page, size) != le32(page + 22)) break;
        if (beginning) ++begun;
        if (page[5] & 0x04) ++ended;
        ++pages;
        off += size;
        if (begun > 0 && ended >= begun) break;
    }
    if (begun == 0 || pages < 2) return false;
    out.size = off;
    out.extension = "ogg";
    return true;
}

// ---- FLAC: metadata blocks, then frames. Frames carry no length, so
// each is decoded far enough to find its end, which its CRC-16 confirms;
// the sample count of STREAMINFO says which frame is the last.

namespace {

class BitReader {
public:
    BitReader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    bool ok() const { return pos_ <= n_ * 8; }
    uint64_t bitPos() const { return pos_; }
    uint32_t read(unsigned bits) {  // bits <= 32
        uint32_t v = 0;
        for (unsigned i = 0; i < bits; ++i) v = v << 1 | bit();
        return v;
    }
    void skip(uint64_t bits) { pos_ += bits; }
    unsigned bit() {
        if (pos_ >= n_ * 8) {
            ++pos_;
            return 0;
        }
        unsigned b = (p_[pos_ >> 3] >> (7 - (pos_ & 7))) & 1;
        ++pos_;
        return b;
    }
    // Counts zero bits up to the next one bit (consumed); false past the end.
    bool unary(uint32_t& zeros) {
        zeros = 0;
        for (;;) {
            if (pos_ >= n_ * 8) return false;
            if ((pos_ & 7) == 0) {
                size_t byte = pos_ >> 3;
                while (byte < n_ && p_[byte] == 0) {
                    zeros += 8;
                    ++byte;
                }
                pos_ = uint64_t{byte} * 8;
                if (byte >= n_) return false;
            }
            if (bit()) return true;
            ++zeros;
        }
    }
    void alignToByte() { pos_ = (pos_ + 7) & ~uint64_t{7}; }

private:
    const uint8_t* p_;
    size_t n_;
    uint64_t pos_ = 0;
};

uint8_t crc8(const uint8_t* p, size_t n) {
    uint8_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = static_cast<uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

uint16_t crc16(const uint8_t* p, size_t n) {
    static uint16_t table[256];
    static bool ready = [] {
        for (uint32_t i = 0; i < 256; ++i) {
            uint16_t r = static_cast<uint16_t>(i << 8);
            for (int k = 0; k < 8; ++k) r = static_cast<uint16_t>((r & 0x8000) ? (r << 1) ^ 0x8005 : r << 1);
            table[i] = r;
        }
        return true;
    }();
    (void)ready;
    uint16_t crc = 0;
    for (size_t i = 0; i < n; ++i) crc = static_cast<uint16_t>((crc << 8) ^ table[((crc >> 8) ^ p[i]) & 0xFF]);
    return crc;
}

struct StreamInfo {
    unsigned bitsPerSample;
    unsigned channels;
    uint64_t totalSamples;
    uint32_t maxFrameSize;
};

struct FrameHeader {
    unsigned blockSize;
    unsigned channelAssignment;
    unsigned bitsPerSample;
    size_t headerBytes;
};

bool parseFrameHeader(const uint8_t* p, size_t avail, const StreamInfo& info, FrameHeader& h) {
    if (avail < 6 || p[0] != 0xFF || (p[1] & 0xFE) != 0xF8) return false;
    unsigned blockCode = p[2] >> 4;
    unsigned rateCode = p[2] & 15;
    unsigned channels = p[3] >> 4;
    unsigned sizeCode = (p[3] >> 1) & 7;
    if (blockCode == 0 || rateCode == 15 || channels > 10 || sizeCode == 3 || (p[3] & 1)) return false;
    size_t i = 4;
    // Frame or sample number, UTF-8 style, 1 to 7 bytes.
    unsigned extra = 0;
    if ((p[i] & 0x80) == 0) extra = 0;
    else if ((p[i] & 0xE0) == 0xC0) extra = 1;
    else if ((p[i] & 0xF0) == 0xE0) extra = 2;
    else if ((p[i] & 0xF8) == 0xF0) extra = 3;
    else if ((p[i] & 0xFC) == 0xF8) extra = 4;
    else if ((p[i] & 0xFE) == 0xFC) extra = 5;
    else if (p[i] == 0xFE) extra = 6;
    else return false;
    ++i;
    for (unsigned k = 0; k < extra; ++k, ++i) {
        if (i >= avail || (p[i] & 0xC0) != 0x80) return false;
    }
    unsigned blockSize;
    if (blockCode == 1) blockSize = 192;
    else if (blockCode <= 5) blockSize = 576u << (blockCode - 2);
    else if (blockCode == 6) { if (i + 1 > avail) return false; blockSize = p[i] + 1u; i += 1; }
    else if (blockCode == 7) { if (i + 2 > avail) return false; blockSize = be16(p + i) + 1u; i += 2; }
    else blockSize = 256u << (blockCode - 8);
    if (rateCode == 12) i += 1;
    else if (rateCode == 13 || rateCode == 14) i += 2;
    if (i + 1 > avail || crc8(p, i) != p[i]) return false;
    static const unsigned kSampleSizes[8] = {0, 8, 12, 0, 16, 20, 24, 32};
    unsigned bps = sizeCode == 0 ? info.bitsPerSample : kSampleSizes[sizeCode];
    unsigned frameChannels = channels < 8 ? channels + 1 : 2;
    if (frameChannels != info.channels) return false;
    h = {blockSize, channels, bps, i + 1};
    return true;
}

bool skipResidual(BitReader& r, unsigned blockSize, unsigned order) {
    unsigned method = r.read(2);
    if (method > 1) return false;
    unsigned paramBits = method == 0 ? 4 : 5;
    unsigned escape = method == 0 ? 15 : 31;
    unsigned partitionOrder = r.read(4);
    unsigned partitions = 1u << partitionOrder;
    if (blockSize % partitions != 0 || (blockSize >> partitionOrder) < order) return false;
    for (unsigned part = 0; part < partitions; ++part) {
        unsigned samples = (blockSize >> partitionOrder) - (part == 0 ? order : 0);
        unsigned param = r.read(paramBits);
        if (param == escape) {
            r.skip(uint64_t{r.read(5)} * samples);
        } else {
            for (unsigned s = 0; s < samples; ++s) {
                uint32_t zeros;
                if (!r.unary(zeros)) return false;
                r.skip(param);
            }
        }
        if (!r.ok()) return false;
    }
    return true;
}

bool skipSubframe(BitReader& r, unsigned blockSize, unsigned bps) {
    if (r.bit() != 0) return false;
    unsigned type = r.read(6);
    if (r.bit()) {  // wasted bits per sample, unary coded
        uint32_t zeros;
        if (!r.unary(zeros) || zeros + 1 >= bps) return false;
        bps -= zeros + 1;
    }
    if (type == 0) {
        r.skip(bps);
    } else if (type == 1) {
        r.skip(uint64_t{blockSize} * bps);
    } else if (type >= 8 && type <= 12) {
        unsigned order = type - 8;
        r.skip(uint64_t{order} * bps);
        if (!skipResidual(r, blockSize, order)) return false;
    } else if (type >= 32) {
        unsigned order = type - 31;
        r.skip(uint64_t{order} * bps);
        unsigned precision = r.read(4);
        if (precision == 15) return false;
        r.skip(5 + uint64_t{order} * (precision + 1));
        if (!skipResidual(r, blockSize, order)) return false;
    } else {
        return false;
    }
    return r.ok();
}

// Size of the frame at `p`, or 0 when it is not a whole, valid frame.
size_t flacFrameSize(const uint8_t* p, size_t avail, const StreamInfo& info, FrameHeader& h) {
    if (!parseFrameHeader(p, avail, info, h)) return 0;
    BitReader r(p, avail);
    r.skip(h.headerBytes * 8);
    unsigned channels = h.channelAssignment < 8 ? h.channelAssignment + 1 : 2;
    for (unsigned ch = 0; ch < channels; ++ch) {
        // The side channel of a stereo pair carries one bit more.
        bool side = (h.channelAssignment == 8 && ch == 1) || (h.channelAssignment == 9 && ch == 0) ||
                    (h.channelAssignment == 10 && ch == 1);
        if (!skipSubframe(r, h.blockSize, h.bitsPerSample + (side ? 1 : 0))) return 0;
    }
    r.alignToByte();
    size_t size = static_cast<size_t>(r.bitPos() / 8) + 2;
    if (size > avail || crc16(p, size) != 0) return 0;
    return size;
}

}  // namespace

bool matchFlac(const uint8_t* h) {
    return std::memcmp(h, "fLaC", 4) == 0 && (h[4] & 0x7F) == 0 && be24(h + 5) == 34;
}

constexpr uint64_t kFlacFrames = 0x8000000000000000ULL;
constexpr size_t kLikelyFrameBytes = 64u << 10;

bool walkFlac(StreamCursor& c, Carve& out) {
    const uint8_t* p = c.at(0, 42);
    if (!p || !matchFlac(p)) return false;
    StreamInfo info{};
    info.maxFrameSize = be24(p + 8 + 7);
    info.channels = ((p[8 + 12] >> 1) & 7) + 1;
    info.bitsPerSample = (((p[8 + 12] & 1) << 4) | (p[8 + 13] >> 4)) + 1;
    info.totalSamples = (uint64_t{p[8 + 13] & 0x0Fu} << 32) | be32(p + 8 + 14);
    // The frames after the metadata are read with this stream's own
    // description: it is part of the walk's state.
    uint64_t described = 0xcbf29ce484222325ULL;
    for (size_t i = 8; i < 42; ++i) described = (described ^ p[i]) * 0x100000001b3ULL;
    uint64_t off = 4;
    for (;;) {
        if (!c.step(off, described)) return false;
        p = c.at(off, 4);
        if (!p || (p[0] & 0x7F) == 127) return false;
        bool last = p[0] & 0x80;
        off += 4 + uint64_t{be24(p + 1)};
        if (last) break;
    }
    uint64_t samples = 0;
    unsigned frames = 0;
    for (;;) {
        // The rest succeeds when the samples add up to the total: a walk
        // here with more samples already may succeed where one failed.
        if (!c.step(off, described ^ kFlacFrames, samples)) return false;
        size_t avail = static_cast<size_t>(std::min<uint64_t>(StreamCursor::kMaxSpan, c.limit() - std::min(off, c.limit())));
        if (info.maxFrameSize > 0 && info.maxFrameSize + 16 < avail) avail = info.maxFrameSize + 16;
        // Most frames are a few kilobytes: try those first, so a walk does
        // not read a megabyte per frame. A frame found within fewer bytes
        // is the one found within more (it reads nothing past its end).
        FrameHeader h{};
        size_t size = 0;
        for (size_t tried : {std::min(avail, kLikelyFrameBytes), avail}) {
            p = c.at(off, tried);
            size = p ? flacFrameSize(p, tried, info, h) : 0;
            if (size != 0 || tried == avail) break;
        }
        if (size == 0) break;
        off += size;
        samples += h.blockSize;
        ++frames;
        if (info.totalSamples > 0 && samples >= info.totalSamples) break;
    }
    if (frames == 0 || (info.totalSamples > 0 && samples < info.totalSamples)) return false;
    out.size = off;
    out.extension = "flac";
    return true;
}

}  // namespace testdisk
