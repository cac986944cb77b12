// The SQLite file format as the schema-aware carver reads it: varints and
// serial types, the database header, pages (the newest committed copy from
// the "-wal" over the file's own), page copies in the "-wal" and the
// rollback "-journal", b-tree walks and record decoding. Every read is
// bounded: damaged bytes give fewer results, never a read outside the input.
#ifndef ROWCARVE_SQLITE_FILE_H
#define ROWCARVE_SQLITE_FILE_H

#include "SerialTypes.h"
#include "rowcarve/tablecarve.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace rowcarve {

// A set of page numbers (page numbers in a damaged file may be anything,
// so no array indexed by them).
using PageSet = std::unordered_set<uint32_t>;

// A SQLite varint at [at, end): value and length, length 0 when it runs
// past end.
struct Varint {
    int64_t value = 0;
    int length = 0;
};
Varint readLongVarint(const unsigned char *at, const unsigned char *end);
// Inline for the one- and two-byte varints most reads meet.
inline Varint readVarint(const unsigned char *at, const unsigned char *end) {
    if (at < end && *at < 0x80) return Varint{*at, 1};
    if (end - at >= 2 && at[1] < 0x80) return Varint{int64_t{at[0] & 0x7F} << 7 | at[1], 2};
    return readLongVarint(at, end);
}
int varintLength(uint64_t value);
// The big-endian 16-bit word at bytes (page header fields, cell pointers).
inline uint16_t read16(const unsigned char *at) { return static_cast<uint16_t>((at[0] << 8) | at[1]); }

// Bytes of a value of serial type t in the record body; -1 for the
// reserved types 10 and 11.
inline int64_t serialTypeSize(int64_t type) {
    static constexpr int64_t kFixed[12] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0, -1, -1};
    if (type < 0) return -1;
    if (type < 12) return kFixed[type];
    return (type - 12) / 2;
}

// Page b-tree types (the first byte of a b-tree page header).
constexpr unsigned char kTableLeaf = 0x0D, kTableInterior = 0x05, kIndexLeaf = 0x0A, kIndexInterior = 0x02;

struct DatabaseHeader {
    uint32_t pageSize = 0;
    uint32_t usableSize = 0;
    uint32_t pageCount = 0;      // pages of the file (from its length)
    uint32_t firstFreelistTrunk = 0;
    int textEncoding = 1;
};
// Reads the first 100 bytes; a damaged header with a sound page size is
// accepted. walPageSize (0: none) stands in for a page size that is gone.
bool readDatabaseHeader(const unsigned char *file, size_t length, uint32_t walPageSize, DatabaseHeader &header);

// One page copy outside the current view of the database.
struct PageCopy {
    uint32_t page = 0;
    const unsigned char *bytes = nullptr;
    int64_t offset = 0;  // of the page's bytes in the file that holds them
    bool endsTransaction = false;  // a "-wal" frame that commits its transaction
};

// The "-wal": every frame whose header is sound, and which of them make the
// committed state (the newest copy of a page in a committed transaction
// whose checksums hold).
struct WalFrames {
    uint32_t pageSize = 0;
    std::vector<PageCopy> frames;          // every frame, in file order
    std::unordered_map<uint32_t, size_t> committed;  // page -> index into frames
    std::unordered_map<uint32_t, std::vector<size_t>> copies;  // page -> every frame of it, in file order
    // The last frame of the transaction frame i belongs to: the first frame
    // from i on that commits, or the last frame.
    size_t transactionEnd(size_t i) const { return transactionEnds[i]; }
    std::vector<size_t> transactionEnds;  // by frame
};
WalFrames readWal(const unsigned char *wal, size_t length);

// Page images of a rollback journal (the pages as they were before the
// transaction), each segment's records read while they fit.
std::vector<PageCopy> readJournal(const unsigned char *journal, size_t length, uint32_t pageSize);

// The database as SQLite would read it now: each page's committed copy in
// the "-wal" when there is one, otherwise the file's own.
class PageView {
public:
    PageView(const unsigned char *file, size_t fileLength, const DatabaseHeader &header, const WalFrames &wal);
    const DatabaseHeader &header() const { return header_; }
    uint32_t pageCount() const { return pageCount_; }
    // The page's bytes (pageSize of them), or nullptr outside the database.
    const unsigned char *page(uint32_t number) const;
    // Where the page's bytes lie: in the file, or (fromWal) in the "-wal".
    int64_t offsetOf(uint32_t number, bool &fromWal) const;
    // The file's own copy of a page, even when the "-wal" holds a newer one.
    const unsigned char *filePage(uint32_t number) const;
    bool inWal(uint32_t number) const { return wal_.committed.count(number) != 0; }
    // The database as it was once frame lastFrame of the "-wal" was written
    // (-1: before any, as the file alone has it): each page's newest copy
    // up to that frame. trunksThen: the freelist's trunk pages then (see
    // freelistTrunks), kept by the caller.
    PageView asOfFrame(int64_t lastFrame, const PageSet *trunksThen) const;
    // Whether the view shows a page's current copy (as every view but an
    // older one does).
    bool showsCurrent(uint32_t number) const;
    // Whether an older view's page was a freelist trunk then: its first
    // bytes were written over with the list of its leaves.
    bool trunkThen(uint32_t number) const { return trunksThen_ != nullptr && trunksThen_->count(number) != 0; }

private:
    const unsigned char *committedPage(uint32_t number) const;

    const unsigned char *file_;
    size_t fileLength_;
    DatabaseHeader header_;
    const WalFrames &wal_;
    uint32_t pageCount_ = 0;
    std::optional<int64_t> lastFrame_;  // set for an older view
    const PageSet *trunksThen_ = nullptr;
};

// Where a b-tree page's header starts (100 on page 1).
inline size_t pageHeaderOffset(uint32_t page) { return page == 1 ? 100 : 0; }

// A b-tree page's header fields, checked against the page size.
struct BTreePage {
    unsigned char type = 0;
    size_t headerOffset = 0;
    size_t headerSize = 0;       // 8 for leaves, 12 for interior pages
    uint32_t firstFreeblock = 0;
    uint32_t cellCount = 0;
    uint32_t contentStart = 0;
    uint32_t rightChild = 0;
    size_t cellPointers() const { return headerOffset + headerSize; }
};
// False when the bytes are not a b-tree page of a known type or the header
// fields do not fit the page.
bool readBTreePage(const unsigned char *page, uint32_t pageNumber, uint32_t usableSize, BTreePage &out);

// Where a table leaf cell's payload ends on its page and whether it goes on
// in overflow pages.
struct LocalPayload {
    int64_t payloadSize = 0;
    int64_t localSize = 0;
};
inline LocalPayload localPayload(int64_t payloadSize, uint32_t usableSize) {
    const int64_t u = usableSize;
    const int64_t maxLocal = u - 35;
    const int64_t minLocal = (u - 12) * 32 / 255 - 23;
    LocalPayload p;
    p.payloadSize = payloadSize;
    if (payloadSize <= maxLocal) {
        p.localSize = payloadSize;
    } else {
        const int64_t k = minLocal + (payloadSize - minLocal) % (u - 4);
        p.localSize = k <= maxLocal ? k : minLocal;
    }
    return p;
}

// The largest record payload SQLite writes (its default length limit).
constexpr int64_t kMaxPayload = 1000000000;

// Copies a payload: localBytes from the page, the rest from the overflow
// chain that starts at firstOverflow (read through the view). Returns the
// bytes that could be read: a chain that breaks, or (for a deleted record)
// reaches a page that inUse names, gives fewer than wanted. inUse names
// pages in use now: through an older view, a page rewritten since is
// followed, as the chain had it then.
std::string assemblePayload(const PageView &view, const unsigned char *local, int64_t localSize,
                            uint32_t firstOverflow, int64_t payloadSize, const PageSet *inUse = nullptr);

// A record decoded from its payload. A payload cut short leaves the values
// past the cut Missing.
struct DecodedRecord {
    std::vector<int64_t> serialTypes;
    std::vector<CarvedValue> values;
};
// headerBytes: the record header (length varint included). False when the
// header is not a sound record header.
bool decodeRecord(const unsigned char *payload, size_t available, int textEncoding, DecodedRecord &out);
// The value of serial type t from size bytes at body.
CarvedValue decodeValue(int64_t type, const unsigned char *body, int textEncoding);
// The same into v (its kind and the field the kind uses are set).
void decodeValueInto(int64_t type, const unsigned char *body, int textEncoding, CarvedValue &v);
// Text as UTF-8, invalid bytes replaced by U+FFFD; UTF-16 converted.
std::string textAsUtf8(const unsigned char *bytes, size_t size, int textEncoding);

// Visits the cells of a table b-tree's leaves: rowid, the payload, and the
// leaf page number. Pages already visited (loops) and pages outside the
// view end the walk of that branch. leafPages gets each leaf once.
using LeafCellVisitor = std::function<void(uint32_t leaf, int64_t rowid, const std::string &payload)>;
void walkTableTree(const PageView &view, uint32_t root, const LeafCellVisitor &visit,
                   std::vector<uint32_t> *leafPages = nullptr);
// Every page of a b-tree of any kind (interior and leaves); for marking
// pages as in use.
void collectTreePages(const PageView &view, uint32_t root, std::vector<uint32_t> &pages);
// Adds the overflow pages of the cells of one table leaf page to pages.
void collectOverflowPages(const PageView &view, uint32_t leaf, PageSet &pages);
// Visits the cells of one table leaf page.
void visitLeafCells(const PageView &view, uint32_t leaf, const LeafCellVisitor &visit);
// One cell of a table leaf as it lies on its page, nothing copied: the
// payload's local bytes and, when it goes on, its first overflow page.
struct LeafCellBytes {
    int64_t rowid = 0;
    const unsigned char *local = nullptr;
    int64_t localSize = 0;
    int64_t payloadSize = 0;
    uint32_t overflow = 0;
};
// Cell i of a table leaf page as it lies there; false when its pointer or
// its bytes do not fit the page.
inline bool readLeafCellBytes(const unsigned char *page, uint32_t usable, const BTreePage &header, uint32_t i,
                              LeafCellBytes &out) {
    const unsigned char *end = page + usable;
    const uint32_t cell = read16(page + header.cellPointers() + 2 * i);
    if (cell < header.cellPointers() || cell >= usable) return false;
    const Varint size = readVarint(page + cell, end);
    if (size.length == 0 || size.value < 0) return false;
    const Varint rowid = readVarint(page + cell + size.length, end);
    if (rowid.length == 0) return false;
    out.rowid = rowid.value;
    out.local = page + cell + size.length + rowid.length;
    const LocalPayload payload = localPayload(size.value, usable);
    out.localSize = payload.localSize;
    out.payloadSize = payload.payloadSize;
    const bool overflows = out.localSize < out.payloadSize;
    if (out.localSize + (overflows ? 4 : 0) > end - out.local) return false;
    out.overflow = overflows ? readBigEndian32(out.local + out.localSize) : 0;
    return true;
}
// Visits the cells of one table leaf page: visit(const LeafCellBytes &).
template <typename Visit>
void visitLeafCellBytes(const PageView &view, uint32_t leaf, Visit &&visit) {
    const unsigned char *page = view.page(leaf);
    BTreePage header;
    const uint32_t usable = view.header().usableSize;
    if (!readBTreePage(page, leaf, usable, header) || header.type != kTableLeaf) return;
    LeafCellBytes cell;
    for (uint32_t i = 0; i < header.cellCount; ++i)
        if (readLeafCellBytes(page, usable, header, i, cell)) visit(cell);
}
// The payload of the live row with this rowid, found by descending the
// table b-tree; false when the table holds no such row.
bool findRow(const PageView &view, uint32_t root, int64_t rowid, std::string &payload);
// The freelist's pages: trunks and their leaves, each once.
std::vector<uint32_t> freelistPages(const PageView &view);
// The freelist's trunk pages alone.
PageSet freelistTrunks(const PageView &view);

}  // namespace rowcarve

#endif
