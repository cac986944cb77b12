// Shared pieces of the three carvers: the file image, the bounded serial-type
// decoder, column rules, text and record helpers.
#ifndef ROWCARVE_BACKUP_ANALYSIS_HELPER_H
#define ROWCARVE_BACKUP_ANALYSIS_HELPER_H

#include "rowcarve/rowcarve.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <new>
#include <limits>
#include <unordered_map>
#include <vector>

namespace rowcarve {

// Records per result array. The fuzz build makes it small, so a run stays
// fast and the array-full paths are reached often.
#ifdef ROWCARVE_FUZZ_RECORD_CAPACITY
constexpr int kRecordCapacity = ROWCARVE_FUZZ_RECORD_CAPACITY;
#else
constexpr int kRecordCapacity = ROWCARVE_RECORD_CAPACITY;
#endif

// Zero bytes kept after the file so serial types can be decoded up to its end.
constexpr int64_t kFilePadding = 768;
// Size of the date and duration texts the carvers hand out: the longest
// text (19 characters) followed by at least kTextSlack zero bytes.
constexpr size_t kTimeTextSize = 40;
// Zero bytes added after every copied value.
constexpr size_t kTextSlack = 20;
// The longest serial type the carvers ever need: every header limit is
// below it, so a longer one is rejected exactly as an unbounded read would.
constexpr int kMaxSerialTypeBytes = 96;
// Header limits above this are taken as this (every layout's is below it).
constexpr int kMaxHeaderLimit = 128;

// The whole file, mapped, followed by kFilePadding zero bytes. The file
// must not shrink while it is carved: the pages past its new end would be
// gone. Only when the file cannot be mapped is it read into memory.
class FileImage {
public:
    FileImage() = default;
    FileImage(const FileImage &) = delete;
    FileImage &operator=(const FileImage &) = delete;
    ~FileImage();

    // Maps the file at path, a regular file or a block device. On failure
    // prints "open file error:" with the reason to stderr and returns false.
    bool load(const char *path);

    const unsigned char *bytes() const { return bytes_; }
    int64_t length() const { return length_; }
    // True when [offset, offset + size) lies within the file.
    bool holds(int64_t offset, int64_t size) const {
        return offset >= 0 && size >= 0 && offset <= length_ && size <= length_ - offset;
    }

private:
    bool readWhole(int fd, int64_t size);

    unsigned char *bytes_ = nullptr;
    size_t mapped_ = 0;
    int64_t length_ = 0;
};

// The texts of one result array. They are handed out from large blocks and
// released together with the array, so a carve of hundreds of thousands of
// records costs no allocation per text. The fuzz build gives every text a
// block of its own, so the sanitizers see each text's bounds.
class TextArena {
public:
    TextArena() = default;
    TextArena(const TextArena &) = delete;
    TextArena &operator=(const TextArena &) = delete;
    ~TextArena() { release(); }

    // size bytes, zero-filled when asked, otherwise not initialised;
    // nullptr when memory runs out.
    char *allocate(size_t size, bool zeroed = false);
    // A zero-filled kTimeTextSize block.
    char *allocateTimeText();

    // What was allocated after mark() is given back by rewind(), so a
    // candidate rejected after its texts were copied leaves nothing behind.
    struct Mark {
        void *block;
        size_t used;
    };
    Mark mark() const;
    void rewind(Mark mark);
    void release();
    // Takes over every block of other, which is left empty.
    void adopt(TextArena &other);

private:
    struct Block;
    Block *top_ = nullptr;
};

// Result arrays carry their text arena in a header just before the first
// record; the free functions release both.
struct alignas(16) ResultArrayHeader {
    TextArena texts;
};
void *newResultArray(size_t recordSize);
TextArena &textsOf(void *records);
void releaseResultArray(void *records);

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
// plain tail.
bool decodeColumnRun(const unsigned char *at, const ColumnLayout &layout, ColumnRun &run);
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

// True when size bytes at value contain no zero byte.
inline bool isCleanText(const unsigned char *value, int64_t size) {
    for (int64_t i = 0; i < size; ++i)
        if (value[i] == 0) return false;
    return true;
}
// A new block of size + kTextSlack bytes holding the value followed by
// zeros; nullptr when the value holds a zero byte.
char *copyText(TextArena &texts, const unsigned char *value, int64_t size);
// Local time exactly as localtime_r gives it, for carves that convert
// hundreds of thousands of dates: each hour's offset from UTC is asked once,
// and hours in which it changes, or in which the zone's clock is not plain
// UTC plus the offset (leap seconds), are converted by localtime_r itself.
// One clock per carve and thread.
class LocalClock {
public:
    bool toLocal(int64_t seconds, struct tm &local);

private:
    struct Hour {
        int64_t hour = -1;
        long offset = 0;
        bool plain = false;
    };
    Hour hours_[256];
};

// A new zeroed kTimeTextSize block holding the date text (empty when the
// date cannot be converted).
char *newDateText(TextArena &texts, LocalClock &clock, const unsigned char *value, int32_t size);
// A new zeroed kTimeTextSize block holding the duration text.
char *newDurationText(TextArena &texts, int32_t seconds);

// Appends when the array has room; false when it is full (or the caller's
// count is out of range), so the carver can stop.
template <typename Record>
bool appendRecord(Record *records, int *count, const Record &record) {
    if (*count < 0 || *count >= kRecordCapacity) return false;
    records[(*count)++] = record;
    return true;
}
// The steps every entry point shares: load the file, allocate the array,
// store it, run the variants. 1 when the file cannot be opened or read.
template <typename Record, typename Carve>
int runSearch(const char *path, Record **records, int *count, Carve carve) {
    if (records == nullptr || count == nullptr) return 1;
    FileImage image;
    if (!image.load(path)) return 1;
    auto *array = static_cast<Record *>(newResultArray(sizeof(Record)));
    if (array == nullptr) return 1;
    *records = array;
    carve(image, array, count, textsOf(array));
    return 0;
}

uint32_t readBigEndian32(const unsigned char *bytes);

// Large files are carved in parts, one thread each: every candidate offset
// belongs to exactly one part, and the parts' results are joined in file
// order, so the outcome is the one a single pass gives.
struct CarveParts {
    // Files below twice this size are carved in one part. Tests lower it
    // to compare the parted carve with the single pass.
#ifdef ROWCARVE_FUZZ_RECORD_CAPACITY
    static inline int64_t minPartBytes = 256;
#else
    static inline int64_t minPartBytes = int64_t{8} << 20;
#endif
    // At most this many parts; 0: one per processor, up to eight.
    static inline int maxParts = 0;
    struct Range {
        int64_t begin, end;
    };
    // [first, length) cut into consecutive ranges.
    static std::vector<Range> split(int64_t first, int64_t length);
    // Runs work(i) for every part, on the carver's threads when there is
    // more than one (on the calling thread when none can be started), and
    // returns when all are done. work must not throw.
    static void run(size_t parts, const std::function<void(size_t)> &work);
};

// What one part of a carve found: its records, in file order, with their
// texts.
template <typename Record>
struct CarvedPart {
    std::vector<Record> records;
    TextArena texts;
    // A part stops once it holds as many records as an array can take.
    bool full() const { return records.size() >= static_cast<size_t>(kRecordCapacity); }
};

// Carves [first, length) in parts with carveRange(begin, end, parts), which
// fills one CarvedPart per variant of a chain, and appends the records to
// the array variant by variant, each in file order, until it is full.
template <typename Record, typename CarveRange>
void carveInParts(const FileImage &file, int64_t first, size_t variants, Record *records, int *count,
                  TextArena &texts, CarveRange carveRange) {
    const std::vector<CarveParts::Range> ranges = CarveParts::split(first, file.length());
    std::vector<std::vector<CarvedPart<Record>>> parts(ranges.size());
    for (auto &perVariant : parts) perVariant = std::vector<CarvedPart<Record>>(variants);
    CarveParts::run(ranges.size(), [&](size_t i) {
        try {
            carveRange(ranges[i].begin, ranges[i].end, parts[i]);
        } catch (const std::bad_alloc &) {
            // Out of memory: the part keeps what it found so far.
        }
    });
    for (auto &perVariant : parts)
        for (auto &part : perVariant) texts.adopt(part.texts);
    for (size_t v = 0; v < variants; ++v)
        for (const auto &perVariant : parts)
            for (const Record &record : perVariant[v].records)
                if (!appendRecord(records, count, record)) return;
}

// Every candidate a carver accepts has an anchor in its header: the last
// byte of the date column's serial type 5, or the contacts' three one-byte
// boolean types. Offsets that cannot reach an anchor are skipped without
// decoding, which changes no result and spares nearly all of the file's
// offsets:
// - the anchor of column k lies between k and limit - (columns - k) bytes
//   after the candidate (each later column takes at least one byte);
// - the columns right after an anchor start at a known place, so an anchor
//   whose next few types break their rules can anchor no row;
// - a serial type ends at the first byte without the high bit, so the
//   offsets from which exactly k types end where the anchored column starts
//   can be walked back from the anchor, and only those are candidates.
class AnchorWindow {
public:
    enum class Kind { DateType, ThreeBooleans };
    AnchorWindow(const FileImage &file, Kind kind, int column, const ColumnLayout &layout)
        : file_(file), layout_(layout), kind_(kind), column_(column), nearest_(column),
          farthest_(layout.headerLimit - (layout.columns - column)) {}

    // The first candidate from c on, in file order, or the file length when
    // none is left. c must not decrease from call to call.
    int64_t nextCandidate(int64_t c);

    // Tests set it to compare the carve with and without the skipping and
    // the eight-at-a-time tails.
    static inline bool testEveryOffset = false;

private:
    int64_t find(int64_t from) const;
    int64_t findCandidateAnchor(int64_t from) const;
    bool followingColumnsFit(int64_t anchor) const;
    void addCandidatesOf(int64_t anchor);

    const FileImage &file_;
    const ColumnLayout &layout_;
    Kind kind_;
    int column_;
    int64_t nearest_, farthest_;
    // Where the search for the next anchor goes on; -1 before the first call.
    int64_t frontier_ = -1;
    // Candidates of the anchors found so far, ascending, from pendingHead_ on.
    std::vector<int64_t> pending_;
    size_t pendingHead_ = 0;
};

// Overflow chains of one file with one page size. Answers whether a chain
// read for a wanted length succeeds exactly as getOverFlowPageData would,
// but remembers what it learnt about every page so a file full of chains
// costs one walk of each page, not one per candidate.
class OverflowChains {
public:
    OverflowChains(const FileImage &file, int32_t pageSize);
    // Same success rule as getOverFlowPageData(file, firstPage, wanted).
    bool readable(uint32_t firstPage, int64_t wanted);
    // Copies the first size bytes of the chain's payloads (fewer when the
    // chain ends first) to destination. Only for a readable chain.
    void copyPrefix(uint32_t firstPage, unsigned char *destination, int64_t size) const;

private:
    static constexpr int64_t kUnbounded = std::numeric_limits<int64_t>::max();
    bool pageInFile(uint32_t page) const;
    int64_t reachableBytes(uint32_t page);

    const FileImage &file_;
    int32_t pageSize_;
    std::unordered_map<uint32_t, int64_t> reach_;  // payload bytes readable from a page
};

}  // namespace rowcarve

#endif
