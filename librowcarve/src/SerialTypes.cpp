/*
 * Decodes SQLite serial types from candidate bytes and checks runs of them against per-column
 * rules. Types below 128 come from a 128-entry table, built at static initialisation by the same
 * decoders used for longer types, so both paths agree. ColumnLayout turns each rule into a 128-bit
 * acceptance bitmap and finds the trailing columns that need only a sound type of at most three
 * bytes. decodeColumnRun checks a header against these, steps through that tail eight one-byte
 * types at a time, and keeps the types and value offsets of the columns before it.
 */
#include "SerialTypes.h"

#include <cstring>

namespace rowcarve {

// Takes seven bits per byte while the high bit is set. Example: 0x81 0x00 gives (0+1)<<7 = 128,
// plus the last byte 0: type 128 in two bytes, with content (128-12)/2 = 58.
SqlCellTypeInfo decodeVarintSerialType(const unsigned char *bytes, int maxBytes) {
    SqlCellTypeInfo info{};
    info.constant = -2;
    uint32_t value = 0;
    int used = 0;
    while (bytes[used] & 0x80) {
        value = (value + (bytes[used] & 0x7F)) << 7;
        // A run that reaches maxBytes without ending is cut off. A typeBytes of maxBytes+1 exceeds
        // every header limit.
        if (++used >= maxBytes) {
            // Too long for any carver: report it as a bad type that no
            // header limit admits.
            info.serialType = value;
            info.typeBytes = maxBytes + 1;
            info.contentSize = std::numeric_limits<int32_t>::max();
            info.bad = true;
            return info;
        }
    }
    value += bytes[used];
    ++used;
    info.serialType = value;
    info.typeBytes = used;
    // Types up to 11 reach this point only as 10 or 11 in one byte, or as a small type padded with
    // 0x80 bytes (0x80 0x05 gives 5). Both are flagged bad.
    if (value <= 11) {
        info.contentSize = std::numeric_limits<int32_t>::max();
        info.bad = true;
    } else {
        info.contentSize = static_cast<int32_t>((value - 12u) / 2u);
    }
    return info;
}

namespace {

SqlCellTypeInfo fixedSerialType(unsigned char type) {
    static constexpr int32_t kSizes[10] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
    SqlCellTypeInfo info{};
    info.serialType = type;
    info.typeBytes = 1;
    info.contentSize = kSizes[type];
    // -1 for NULL, 0 and 1 for the constant types 8 and 9, and -2 for every other fixed type.
    info.constant = type == 0 ? -1 : type == 8 ? 0 : type == 9 ? 1 : -2;
    return info;
}

SqlCellTypeInfo decodeUnbounded(const unsigned char *bytes) {
    if (bytes[0] <= 9) return fixedSerialType(bytes[0]);
    return decodeVarintSerialType(bytes, std::numeric_limits<int>::max());
}

}  // namespace

OneByteSerialTypes::OneByteSerialTypes() {
    // Any byte below 0x80 is a whole varint, so decoding from the loop variable's address reads
    // only that byte.
    for (unsigned char b = 0; b < 128; ++b) table[b] = decodeUnbounded(&b);
}
const OneByteSerialTypes kOneByteSerialTypes;

ColumnLayout::ColumnLayout(const ColumnRule *rules_, int columns_, int headerLimit_)
    : rules(rules_), columns(columns_), headerLimit(headerLimit_ < kMaxHeaderLimit ? headerLimit_ : kMaxHeaderLimit), plainFrom(columns_) {
    // Trailing columns whose rule equals typeBytesAtMost(3) in every field form the plain tail.
    // plainFrom stops at the last column with any other rule.
    const ColumnRule plain = typeBytesAtMost(3);
    auto isPlain = [&plain](const ColumnRule &r) {
        return r.minContent == plain.minContent && r.maxContent == plain.maxContent &&
               r.minTypeBytes == plain.minTypeBytes && r.maxTypeBytes == plain.maxTypeBytes &&
               r.serialType == plain.serialType && r.boolean == plain.boolean && r.notBad == plain.notBad;
    };
    while (plainFrom > 0 && isPlain(rules[plainFrom - 1])) --plainFrom;
    // Bit b of column k's two words is set when its rule accepts the one-byte type b. Example: b =
    // 70 is bit 6 of word 1.
    for (int k = 0; k < columns; ++k)
        for (int b = 0; b < 128; ++b)
            if (rules[k].accepts(kOneByteSerialTypes.table[b])) oneByte[k][b >> 6] |= uint64_t{1} << (b & 63);
}

namespace {

// True when none of the eight bytes has its high bit set and none is 10 or
// 11: eight one-byte types that a plain column accepts.
inline bool eightPlainTypes(const unsigned char *at) {
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    constexpr uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
    if (word & kHigh) return false;
    // Bytes 10 and 11 become zero bytes here.
    const uint64_t tenOrEleven = (word | kOnes) ^ (kOnes * 11);
    // This is a zero-byte test. Subtracting one borrows into a byte's high bit only when the byte
    // is zero. Example: 0x0A becomes 0x0B ^ 0x0B = 0 and is caught, while 0x0C becomes 0x06 and is
    // not.
    return ((tenOrEleven - kOnes) & ~tenOrEleven & kHigh) == 0;
}

}  // namespace

bool decodeColumnRun(const unsigned char *at, const ColumnLayout &layout, ColumnRun &run, bool eightAtATime) {
    const ColumnRule *rules = layout.rules;
    const int limit = layout.headerLimit;
    int64_t headerBytes = 0;
    int k = 0;
    // Columns before the tail are checked one by one and their types are kept. The one-byte path
    // leaves the limit check to the final test.
    for (; k < layout.plainFrom; ++k) {
        const unsigned char first = at[headerBytes];
        if (first < 0x80) {
            if (!layout.acceptsByte(k, first)) return false;
            run.types[k] = kOneByteSerialTypes.table[first];
            headerBytes += 1;
            continue;
        }
        const SqlCellTypeInfo type = decodeSerialType(at + headerBytes);
        headerBytes += type.typeBytes;
        if (headerBytes > limit || !rules[k].accepts(type)) return false;
        run.types[k] = type;
    }
    while (k < layout.columns) {
        // A fast step needs eight tail columns left and eight bytes that are each a sound one-byte
        // type. Otherwise one type goes through its rule.
        if (eightAtATime && layout.columns - k >= 8 && eightPlainTypes(at + headerBytes)) {
            headerBytes += 8;
            k += 8;
            continue;
        }
        int32_t typeBytes = 0;
        if (!layout.acceptsTypeAt(k, at + headerBytes, typeBytes)) return false;
        headerBytes += typeBytes;
        if (headerBytes > limit) return false;
        ++k;
    }
    // The running sum only grows, so checking it once after the fast steps
    // rejects exactly what a check after every column would.
    if (headerBytes > limit) return false;
    run.headerBytes = headerBytes;
    // Offsets count from at. Example: with headerBytes 5 and types 1 then 19, the offsets are 5
    // and 6, and the second value is (19-12)/2 = 3 bytes long.
    int64_t offset = headerBytes;
    for (k = 0; k < layout.plainFrom; ++k) {
        run.valueOffset[k] = offset;
        offset += run.types[k].contentSize;
    }
    return true;
}

// A bad type adds INT32_MAX, so a single bad type makes the sum at least that large.
int64_t sumOfContentSizes(const unsigned char *at, int columns) {
    int64_t sum = 0;
    for (int k = 0; k < columns; ++k) {
        const SqlCellTypeInfo type = decodeSerialType(at);
        at += type.typeBytes;
        sum += type.contentSize;
    }
    return sum;
}

int32_t smallUnsignedValue(const SqlCellTypeInfo &type, const unsigned char *value, int32_t fallback) {
    switch (type.contentSize) {
    case 0: return type.constant;
    case 1: return value[0];
    case 2: return transfer2ByteToDecimal(value[0], value[1]);
    // Example: 01 02 03 gives 65536 + 512 + 3 = 66051.
    case 3: return value[0] * 65536 + value[1] * 256 + value[2];
    default: return fallback;
    }
}

uint32_t readBigEndian32(const unsigned char *bytes) {
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}

}  // namespace rowcarve

using namespace rowcarve;

extern "C" {

SqlCellTypeInfo analyzeTypeInfo(const unsigned char *bytes) { return decodeUnbounded(bytes); }

int32_t transfer2ByteToDecimal(uint8_t high, uint8_t low) { return high * 256 + low; }

}  // extern "C"
