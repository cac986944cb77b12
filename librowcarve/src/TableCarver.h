// The schema-aware carver's pieces: what a table's records look like, and
// how one page region is searched for them.
#ifndef ROWCARVE_TABLE_CARVER_H
#define ROWCARVE_TABLE_CARVER_H

#include "SqliteFile.h"
#include "rowcarve/tablecarve.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace rowcarve {

// What a record of one table must look like: its column count (fewer for
// rows written before columns were added) and each column's serial types.
struct RecordShape {
    RecordShape(const TableDefinition &table, int fewestColumns);
    const TableDefinition *table;
    int columns;
    int fewestColumns;
    int aliasColumn;
    // Columns whose declared type rules out most serial types (the rowid
    // alias aside): how much a record's header alone says it is one of
    // this table's.
    int typedColumns = 0;
    // Whether column k may hold a value of serial type t.
    bool accepts(int k, int64_t t) const;
    // The same, looked up for the one-byte types (below 128) most headers hold.
    bool acceptsType(int k, int64_t t) const {
        if (t >= 0 && t < 128) return (oneByteTypes[static_cast<size_t>(k) * 2 + (t >> 6)] >> (t & 63)) & 1;
        return accepts(k, t);
    }
    std::vector<uint64_t> oneByteTypes;  // two words of bits per column
};

// Records with at least this many typed columns are told from other bytes
// by their header alone.
constexpr int kTypedEnough = 3;

// A number per column of a candidate cell. Most tables have few columns:
// their numbers stay in the candidate, so the many candidates a search
// makes and copies allocate nothing.
class ColumnNumbers {
public:
    ColumnNumbers() = default;
    ColumnNumbers(const ColumnNumbers &other) { *this = other; }
    ColumnNumbers(ColumnNumbers &&other) noexcept { *this = std::move(other); }
    ColumnNumbers &operator=(const ColumnNumbers &other) {
        if (this == &other) return *this;
        size_ = 0;
        reserve(other.size_);
        std::copy(other.data(), other.data() + other.size_, data());
        size_ = other.size_;
        return *this;
    }
    ColumnNumbers &operator=(ColumnNumbers &&other) noexcept {
        if (this == &other) return *this;
        if (other.heap_) {
            heap_ = std::move(other.heap_);
            heapCapacity_ = other.heapCapacity_;
        } else {
            heap_.reset();
            std::copy(other.inline_, other.inline_ + other.size_, inline_);
        }
        size_ = other.size_;
        other.size_ = 0;
        return *this;
    }
    void push_back(int64_t value) {
        if (size_ == capacity()) reserve(size_ * 2);
        data()[size_++] = value;
    }
    void clear() { size_ = 0; }
    size_t size() const { return size_; }
    int64_t &operator[](size_t i) { return data()[i]; }
    int64_t operator[](size_t i) const { return data()[i]; }

private:
    static constexpr size_t kInline = 32;
    int64_t *data() { return heap_ ? heap_.get() : inline_; }
    const int64_t *data() const { return heap_ ? heap_.get() : inline_; }
    size_t capacity() const { return heap_ ? heapCapacity_ : kInline; }
    void reserve(size_t wanted) {
        if (wanted <= capacity()) return;
        std::unique_ptr<int64_t[]> bigger(new int64_t[wanted]);
        std::copy(data(), data() + size_, bigger.get());
        heap_ = std::move(bigger);
        heapCapacity_ = wanted;
    }

    int64_t inline_[kInline];
    std::unique_ptr<int64_t[]> heap_;
    size_t heapCapacity_ = 0;
    size_t size_ = 0;
};

// One cell found in a page region.
struct CellCandidate {
    int64_t start = 0;   // first byte of the cell on the page
    int64_t end = 0;     // one past its last byte (overflow page number included)
    int64_t payloadAt = 0;  // where the record header starts
    int64_t headerBytes = 0;
    int64_t payloadSize = 0;
    std::optional<int64_t> rowid;
    ColumnNumbers types;  // -1: the type was overwritten and cannot be told
    ColumnNumbers sizes;  // content bytes of each column
    int intactBytes = 0;  // 0: the cell's first four bytes were overwritten
    bool firstTypeDerived = false;  // the first type was told from the cell's size
};

// Searches one page (usable bytes at page) for the records of one table.
class RegionCarver {
public:
    // inUse (may be null) names the pages live b-trees hold: an overflow
    // chain that reaches one was reused and ends there.
    // ownCellsFrom (or -1): where the cells of the page copy itself start
    // when that copy is no table leaf; its bytes there were written over.
    RegionCarver(const PageView &view, const RecordShape &shape, const unsigned char *page,
                 const PageSet *inUse = nullptr, int64_t ownCellsFrom = -1);

    // A cell whose every byte is intact, starting at q and ending by end.
    // Its first bytes are looked at inline: searches try every byte of a
    // region, and most bytes start no cell.
    std::optional<CellCandidate> intactAt(int64_t q, int64_t end) const {
        IntactStart start;
        if (!intactStartAt(q, end, start)) return std::nullopt;
        return intactFrom(start, end);
    }
    // The cells of a freed region [begin, end) whose first cell starts at
    // begin with its first four bytes overwritten by the freeblock header
    // (every following cell may have been a freeblock once too).
    // blockEnd (or -1: end) is where the freeblock header at begin says the
    // block ends, past end when newer cells cut the region short.
    std::vector<CellCandidate> freedRun(int64_t begin, int64_t end, int64_t blockEnd = -1) const;
    // Cells anywhere in [begin, end): intact ones, and a run of freed ones
    // ending at end. freedUpToEnd: the region ends where a leaf's cells
    // start, so cells freed there (their first bytes overwritten) end at
    // end; otherwise only freed cells with whole headers are looked for.
    // staleFreeblocks: freeblock headers left from an earlier state of the
    // page (it was rebuilt or emptied) are followed to the cells they cover.
    std::vector<CellCandidate> scan(int64_t begin, int64_t end, bool freedUpToEnd = false,
                                    bool staleFreeblocks = true) const;
    // Only the intact cells of [begin, end): for space that never held
    // freed cells, such as an interior page's, whose debris (child page
    // numbers) reads as freeblock headers everywhere.
    std::vector<CellCandidate> intactCells(int64_t begin, int64_t end) const;
    // The cells a leaf page's cell pointers name.
    std::vector<CellCandidate> pointedCells(const BTreePage &header) const;

    // The record's values (a payload cut short, an unknowable type or
    // bytes the page's own cells wrote over give Missing values).
    std::vector<CarvedValue> values(const CellCandidate &cell) const;

private:
    // The first fields of a cell that may be intact: its payload size and
    // rowid, where its record starts and that record's header length.
    struct IntactStart {
        int64_t q = 0;
        Varint size, rowid, header;
        int64_t payloadAt = 0;
    };
    // False where no intact cell starts at q, told from those fields and
    // the first serial type alone.
    bool intactStartAt(int64_t q, int64_t end, IntactStart &start) const {
        const unsigned char *stop = page_ + end;
        start.q = q;
        start.size = readVarint(page_ + q, stop);
        if (start.size.length == 0 || start.size.value < 2) return false;
        start.rowid = readVarint(page_ + q + start.size.length, stop);
        if (start.rowid.length == 0) return false;
        start.payloadAt = q + start.size.length + start.rowid.length;
        start.header = readVarint(page_ + start.payloadAt, stop);
        if (start.header.length == 0 || !plausibleHeader(start.header.value) ||
            start.header.value > start.size.value || start.header.value > end - start.payloadAt)
            return false;
        const Varint first =
            readVarint(page_ + start.payloadAt + start.header.length, page_ + start.payloadAt + start.header.value);
        return first.length != 0 && shape_.acceptsType(0, first.value);
    }
    std::optional<CellCandidate> intactFrom(const IntactStart &start, int64_t end) const;
    // Cells at q whose first four bytes were overwritten; pinnedEnd (or -1)
    // is where the cell is known to end. withHeaderOnly: only cells whose
    // record header survived whole (its length checks its types), for
    // places where nothing says a cell starts at q.
    // want: which cells the caller uses, so others cost no copy and the
    // search stops as soon as it cannot find more.
    enum class Want { Every, First, FirstWholeAtPinnedEnd };
    // What a record header read at each place gave, for one end and one
    // want: a search that tries start after start reads the header at each
    // place for up to nine of them (one per length of the overwritten
    // payload size and rowid).
    class HeaderReadings;
    std::vector<CellCandidate> overwrittenAt(int64_t q, int64_t end, int64_t pinnedEnd, bool withHeaderOnly = false,
                                             Want want = Want::Every, HeaderReadings *readings = nullptr) const;
    bool recordWithHeaderAt(int64_t payloadAt, int64_t end, int64_t pinnedEnd, Want want, CellCandidate &cell) const;
    bool finish(CellCandidate &cell, int64_t end) const;
    bool textsLookWritten(const CellCandidate &cell, int64_t localEnd) const;
    bool blobInTextColumn(const CellCandidate &cell) const;
    bool implausibleReal(const CellCandidate &cell) const;
    int64_t textOfSize(int64_t valueAt, int64_t size, int64_t end) const;
    // A record header of k columns takes 1 to 9 bytes per type plus its
    // own length (one or two bytes for any real table).
    bool plausibleHeader(int64_t headerBytes) const {
        return headerBytes >= shape_.fewestColumns + 1 && headerBytes <= int64_t{shape_.columns} * 9 + 2;
    }
    bool acceptLostStart(CellCandidate &cell, int lost, int64_t visibleTypeBytes, int64_t end, int64_t pinnedEnd) const;
    bool readTypes(int64_t at, int64_t headerEnd, CellCandidate &cell) const;
    int64_t staleFreeblockEnd(int64_t q) const;
    int64_t unjoinedFreeblockEnd(int64_t q) const;
    int64_t freedBlockEnd(const CellCandidate &cell) const;
    bool freedIntoBlock(const CellCandidate &cell, const std::vector<CellCandidate> &run, int64_t end,
                        int64_t blockEnd) const;

    const PageView &view_;
    const RecordShape &shape_;
    const unsigned char *page_;
    int64_t usable_;
    const PageSet *inUse_;
    int64_t ownCellsFrom_;
    mutable CellCandidate scratch_;  // overwrittenAt's candidate, its vectors kept between calls
    mutable CellCandidate intactScratch_;  // intactAt's
};

}  // namespace rowcarve

#endif
