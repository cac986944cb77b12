// SQLite serial types as the carvers read them: a bounded decoder, the
// rules a column's type must meet, and runs of a candidate's header.
#ifndef ROWCARVE_SERIAL_TYPES_H
#define ROWCARVE_SERIAL_TYPES_H

#include "rowcarve/rowcarve.h"

#include <cstdint>
#include <limits>

namespace rowcarve {

// The longest serial type the carvers ever need: every header limit is
// below it, so a longer one is rejected exactly as an unbounded read would.
constexpr int kMaxSerialTypeBytes = 96;
// Header limits above this are taken as this (every layout's is below it).
constexpr int kMaxHeaderLimit = 128;

SqlCellTypeInfo decodeVarintSerialType(const unsigned char *bytes, int maxBytes);

// Serial types 0 to 127 in one table; everything longer goes through the
// varint loop, cut off after kMaxSerialTypeBytes bytes.
struct OneByteSerialTypes {
    SqlCellTypeInfo table[128];
    OneByteSerialTypes();
};
extern const OneByteSerialTypes kOneByteSerialTypes;

inline SqlCellTypeInfo decodeSerialType(const unsigned char *bytes) {
    if (bytes[0] < 0x80) return kOneByteSerialTypes.table[bytes[0]];
    return decodeVarintSerialType(bytes, kMaxSerialTypeBytes);
}

// What one column's serial type must look like. Every field is a range or a
// flag, so the carvers' column tables read as data.
struct ColumnRule {
    int32_t minContent = 0;
    int32_t maxContent = std::numeric_limits<int32_t>::max();
    int32_t minTypeBytes = 1;
    int32_t maxTypeBytes = std::numeric_limits<int32_t>::max();
    int64_t serialType = -1;  // -1: any
    bool boolean = false;     // type 8 or 9 in one byte (constant 0 or 1)
    bool notBad = false;

    bool accepts(const SqlCellTypeInfo &t) const {
        return t.contentSize >= minContent && t.contentSize <= maxContent &&
               t.typeBytes >= minTypeBytes && t.typeBytes <= maxTypeBytes &&
               (serialType < 0 || t.serialType == static_cast<uint32_t>(serialType)) &&
               (!boolean || t.constant == 0 || t.constant == 1) && (!notBad || !t.bad);
    }
};

constexpr ColumnRule contentAtMost(int32_t n, bool notBad = true) {
    ColumnRule r;
    r.maxContent = n;
    r.notBad = notBad;
    return r;
}
constexpr ColumnRule contentBetween(int32_t lo, int32_t hi) {
    ColumnRule r;
    r.minContent = lo;
    r.maxContent = hi;
    r.notBad = true;
    return r;
}
constexpr ColumnRule typeBytesAtMost(int32_t n) {
    ColumnRule r;
    r.maxTypeBytes = n;
    r.notBad = true;
    return r;
}
constexpr ColumnRule typeBytesExactly(int32_t n) {
    ColumnRule r;
    r.minTypeBytes = n;
    r.maxTypeBytes = n;
    return r;
}
constexpr ColumnRule serialTypeIs(int64_t type) {
    ColumnRule r;
    r.serialType = type;
    return r;
}
constexpr ColumnRule booleanType() {
    ColumnRule r;
    r.boolean = true;
    return r;
}

// A decoded run of serial types: the header bytes H and, for the columns
// before the plain tail, each type and where its value starts, counted from
// the candidate offset.
struct ColumnRun {
    static constexpr int kMaxColumns = 72;
    SqlCellTypeInfo types[kMaxColumns];
    int64_t valueOffset[kMaxColumns];
    int64_t headerBytes = 0;
};

// The columns a carver checks, and where their plain tail starts: from
// there on every rule only asks for a sound type of at most three bytes, so
// runs of one-byte types are accepted eight at a time.
struct ColumnLayout {
    ColumnLayout(const ColumnRule *rules, int columns, int headerLimit);
    const ColumnRule *rules;
    int columns;
    int headerLimit;
    int plainFrom;

    // Whether column k's rule accepts the one-byte serial type b (b < 128):
    // one bit test instead of the rule's comparisons.
    bool acceptsByte(int k, unsigned char b) const { return (oneByte[k][b >> 6] >> (b & 63)) & 1; }
    // Column k's rule against the type that starts at at; typeBytes gets
    // the type's length.
    bool acceptsTypeAt(int k, const unsigned char *at, int32_t &typeBytes) const {
        if (at[0] < 0x80) {
            typeBytes = 1;
            return acceptsByte(k, at[0]);
        }
        const SqlCellTypeInfo type = decodeSerialType(at);
        typeBytes = type.typeBytes;
        return rules[k].accepts(type);
    }

private:
    uint64_t oneByte[72][2] = {};
};

// Decodes the layout's serial types from at, checking each against its
// rule and the running typeBytes sum against the limit. False at the first
// failure. Types and value offsets are kept for the columns before the
// plain tail. eightAtATime false decodes the plain tail type by type.
bool decodeColumnRun(const unsigned char *at, const ColumnLayout &layout, ColumnRun &run, bool eightAtATime = true);
// The sum of the content sizes of a run's columns (a decoded run only).
int64_t sumOfContentSizes(const unsigned char *at, int columns);

// True when the serial type that follows `columns` types from at is type 5
// (the date column's): a candidate failing it fails the column rules too.
inline bool dateTypeAfter(const unsigned char *at, int columns) {
    for (int k = 0; k < columns; ++k) at += decodeSerialType(at).typeBytes;
    return decodeSerialType(at).serialType == 5;
}

// Integer column value: size 0 gives the type's constant, 1 to 3 the unsigned
// big-endian value; other sizes give fallback.
int32_t smallUnsignedValue(const SqlCellTypeInfo &type, const unsigned char *value, int32_t fallback);

// The big-endian 32-bit word at bytes (page numbers, overflow links).
uint32_t readBigEndian32(const unsigned char *bytes);

}  // namespace rowcarve

#endif
