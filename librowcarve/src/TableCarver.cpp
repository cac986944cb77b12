#include "TableCarver.h"

#include "SerialTypes.h"
#include "rowcarve/utf8text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rowcarve {

namespace {

// The serial type of a value whose type byte is gone but whose size is
// known; -1 when the size allows several (NULL, 0 and 1 all take no bytes);
// nullopt when no value of the column has that size.
std::optional<int64_t> typeOfSize(int64_t size, const ColumnDefinition &column) {
    static constexpr int64_t kIntegerTypes[9] = {-2, 1, 2, 3, 4, -2, 5, -2, 6};
    if (size == 0) return -1;
    switch (column.affinity) {
    case Affinity::Integer:
        if (size <= 8 && kIntegerTypes[size] > 0) return kIntegerTypes[size];
        return std::nullopt;
    case Affinity::Real:
        if (size == 8) return 7;
        if (size < 8 && kIntegerTypes[size] > 0) return kIntegerTypes[size];
        return std::nullopt;
    case Affinity::Text: return size * 2 + 13;
    case Affinity::Blob:
    case Affinity::Numeric: return -1;
    }
    return std::nullopt;
}

// Whether bytes hold no control character but tab and line ends, as
// people's texts do.
bool noControlBytes(const unsigned char *bytes, int64_t size) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL, kHighBits = 0x8080808080808080ULL;
    int64_t i = 0;
    // Eight bytes at a time while none is below 0x20 (most texts).
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        if (((word - kOnes * 0x20) & ~word & kHighBits) != 0) break;
    }
    for (; i < size; ++i)
        if (bytes[i] < 0x20 && (bytes[i] < 0x09 || bytes[i] > 0x0D)) return false;
    return true;
}

}  // namespace

RecordShape::RecordShape(const TableDefinition &t, int fewest)
    : table(&t), columns(static_cast<int>(t.columns.size())), fewestColumns(std::clamp(fewest, 1, columns)),
      aliasColumn(t.rowidAliasColumn()), oneByteTypes(static_cast<size_t>(columns) * 2, 0) {
    for (int k = 0; k < columns; ++k) {
        const Affinity affinity = t.columns[static_cast<size_t>(k)].affinity;
        if (k != aliasColumn && affinity != Affinity::Blob && affinity != Affinity::Numeric) ++typedColumns;
        for (int64_t type = 0; type < 128; ++type)
            if (accepts(k, type)) oneByteTypes[static_cast<size_t>(k) * 2 + (type >> 6)] |= uint64_t{1} << (type & 63);
    }
}

bool RecordShape::accepts(int k, int64_t t) const {
    if (t == 10 || t == 11 || t < 0 || t > 2 * kMaxPayload + 13) return false;
    const ColumnDefinition &column = table->columns[static_cast<size_t>(k)];
    if (k == aliasColumn) return t == 0;
    if (t == 0) return !column.notNull;
    switch (column.affinity) {
    case Affinity::Integer:
    case Affinity::Real: return t <= 9;
    case Affinity::Text: return t >= 12;
    case Affinity::Blob:
    case Affinity::Numeric: return true;
    }
    return false;
}

RegionCarver::RegionCarver(const PageView &view, const RecordShape &shape, const unsigned char *page,
                           const PageSet *inUse, int64_t ownCellsFrom)
    : view_(view), shape_(shape), page_(page), usable_(view.header().usableSize), inUse_(inUse),
      ownCellsFrom_(ownCellsFrom < 0 ? usable_ : ownCellsFrom) {}


bool RegionCarver::readTypes(int64_t at, int64_t headerEnd, CellCandidate &cell) const {
    cell.types.clear();
    cell.sizes.clear();
    while (at < headerEnd) {
        const Varint t = readVarint(page_ + at, page_ + headerEnd);
        const int k = static_cast<int>(cell.types.size());
        if (t.length == 0 || k >= shape_.columns || !shape_.acceptsType(k, t.value)) return false;
        cell.types.push_back(t.value);
        cell.sizes.push_back(serialTypeSize(t.value));
        at += t.length;
    }
    return static_cast<int>(cell.types.size()) >= shape_.fewestColumns;
}

// Whether the candidate's texts (their bytes on the page, up to localEnd)
// hold no control character but tab and line ends. People's texts have
// none; bytes read from the wrong place (record headers, integers, zeroed
// space) nearly always do. UTF-16 texts are not looked at.
bool RegionCarver::textsLookWritten(const CellCandidate &cell, int64_t localEnd) const {
    if (view_.header().textEncoding != 1) return true;
    int64_t at = cell.payloadAt + cell.headerBytes;
    for (size_t k = 0; k < cell.types.size() && at < localEnd; ++k) {
        const int64_t type = cell.types[k];
        if (type >= 13 && type % 2 == 1) {
            const int64_t stop = std::min(at + cell.sizes[k], localEnd);
            if (!noControlBytes(page_ + at, stop - at)) return false;
        }
        at += cell.sizes[k];
    }
    return true;
}

// Whether a column declared as text holds a blob. SQLite stores one there
// only when a program binds it as a blob, which is rare; a record read
// from the wrong place often shows one. Asked of cells whose first bytes
// were overwritten, which have nothing else to vouch for them.
bool RegionCarver::blobInTextColumn(const CellCandidate &cell) const {
    for (size_t k = 0; k < cell.types.size(); ++k)
        if (cell.types[k] >= 12 && cell.types[k] % 2 == 0 &&
            shape_.table->columns[k].affinity == Affinity::Text)
            return true;
    return false;
}

// Whether the candidate holds a floating-point value no one stores: beyond
// 1e100 either way, nonzero within 1e-100 of zero, or not finite. Eight
// bytes read from the wrong place (a text's letters, an integer's zeros)
// mostly make one. Asked of cells whose first bytes were overwritten, as
// blobInTextColumn is.
bool RegionCarver::implausibleReal(const CellCandidate &cell) const {
    // Only values on the cell's own page: the rest are on overflow pages.
    const int64_t localEnd =
        cell.payloadAt + localPayload(cell.payloadSize, static_cast<uint32_t>(usable_)).localSize;
    int64_t at = cell.payloadAt + cell.headerBytes;
    for (size_t k = 0; k < cell.types.size() && at < localEnd; ++k) {
        if (cell.types[k] == 7 && at + 8 <= localEnd) {
            const CarvedValue value = decodeValue(7, page_ + at, 1);
            const double magnitude = std::fabs(value.real);
            if (!std::isfinite(value.real) || magnitude > 1e100 || (magnitude != 0 && magnitude < 1e-100)) return true;
        }
        at += cell.sizes[k];
    }
    return false;
}

// Completes a candidate whose types, header and payload start are known:
// its payload size and end, and the checks every record must pass.
bool RegionCarver::finish(CellCandidate &cell, int64_t end) const {
    int64_t body = 0;
    bool anyValue = false;
    for (size_t k = 0; k < cell.types.size(); ++k) {
        body += cell.sizes[k];
        if (cell.types[k] > 0 && static_cast<int>(k) != shape_.aliasColumn && !(k == 0 && cell.firstTypeDerived))
            anyValue = true;
    }
    // A record of NULLs only is what zeroed bytes look like; the header
    // bytes must name at least one value (a type told from the size alone
    // is no evidence).
    if (!anyValue) return false;
    cell.payloadSize = cell.headerBytes + body;
    if (cell.payloadSize > kMaxPayload) return false;
    const LocalPayload local = localPayload(cell.payloadSize, static_cast<uint32_t>(usable_));
    const bool overflows = local.localSize < local.payloadSize;
    cell.end = cell.payloadAt + local.localSize + (overflows ? 4 : 0);
    if (cell.end > end || !textsLookWritten(cell, cell.payloadAt + local.localSize)) return false;
    if (overflows) {
        const uint32_t first = readBigEndian32(page_ + cell.payloadAt + local.localSize);
        if (first < 2 || first > view_.pageCount()) return false;
    }
    return true;
}

std::optional<CellCandidate> RegionCarver::intactFrom(const IntactStart &start, int64_t end) const {
    CellCandidate &cell = intactScratch_;  // reused: most positions fail, and should cost no allocation
    cell.start = start.q;
    cell.payloadAt = start.payloadAt;
    cell.headerBytes = start.header.value;
    if (!readTypes(cell.payloadAt + start.header.length, cell.payloadAt + start.header.value, cell)) return std::nullopt;
    if (!finish(cell, end) || cell.payloadSize != start.size.value) return std::nullopt;
    CellCandidate found = cell;
    found.rowid = start.rowid.value;
    found.intactBytes = static_cast<int>(found.end - found.start);
    return found;
}

// The serial type of a value of a column that takes any type (BLOB,
// NUMERIC or none), its type byte gone, from its size bytes at valueAt:
// text when no number has that size and the bytes read as people's text
// (programs store text there far more often than blobs of letters);
// otherwise -1, not known.
int64_t RegionCarver::textOfSize(int64_t valueAt, int64_t size, int64_t end) const {
    static constexpr bool kNumberSize[9] = {true, true, true, true, true, false, true, false, true};
    if ((size <= 8 && kNumberSize[size]) || valueAt + size > end || view_.header().textEncoding != 1) return -1;
    const unsigned char *bytes = page_ + valueAt;
    return noControlBytes(bytes, size) && isValidUtf8(bytes, static_cast<size_t>(size)) ? size * 2 + 13 : -1;
}

// Completes a cell that lost its header length (and with lost == 2 its
// first type too), given the bytes of the types still visible.
bool RegionCarver::acceptLostStart(CellCandidate &cell, int lost, int64_t visibleTypeBytes, int64_t end,
                                   int64_t pinnedEnd) const {
    cell.headerBytes = lost + visibleTypeBytes;
    cell.firstTypeDerived = false;
    if (cell.headerBytes >= 128) return false;
    if (lost == 2) {
        // The first column's type: NULL for the rowid alias, otherwise what
        // the bytes left before the known end allow.
        int64_t first = 0;
        if (shape_.aliasColumn == 0) {
            cell.types[0] = 0;
        } else {
            if (pinnedEnd < 0) return false;
            int64_t others = 0;
            for (size_t m = 1; m < cell.sizes.size(); ++m) others += cell.sizes[m];
            first = pinnedEnd - (cell.payloadAt + cell.headerBytes + others);
            auto type = first >= 0 ? typeOfSize(first, shape_.table->columns[0]) : std::nullopt;
            if (type == -1) type = textOfSize(cell.payloadAt + cell.headerBytes, first, end);
            if (!type || (*type >= 0 && !shape_.accepts(0, *type))) return false;
            // A text told only by its size must look like one: zero bytes
            // are what an empty region holds.
            const int64_t valueAt = cell.payloadAt + cell.headerBytes;
            if (*type >= 13 && *type % 2 == 1 &&
                (valueAt + first > end || std::memchr(page_ + valueAt, 0, static_cast<size_t>(first)) != nullptr))
                return false;
            cell.types[0] = *type;
            cell.firstTypeDerived = true;
        }
        cell.sizes[0] = first;
    }
    if (!finish(cell, end) || cell.payloadSize >= (lost == 2 ? 128 : 16384)) return false;
    return lost == 1 || pinnedEnd < 0 || shape_.aliasColumn == 0 || cell.end == pinnedEnd;
}

// Per place on the page: not read yet, no record read there, or the
// payload size of the record read there.
class RegionCarver::HeaderReadings {
public:
    static constexpr int64_t kUnread = -2;
    static constexpr int64_t kNone = -1;
    // For the places [from, to).
    HeaderReadings(int64_t from, int64_t to)
        : from_(from), payloadSize_(static_cast<size_t>(std::max<int64_t>(to - from, 0)), kUnread) {}
    int64_t &at(int64_t p) { return payloadSize_[static_cast<size_t>(p - from_)]; }

private:
    int64_t from_;
    std::vector<int64_t> payloadSize_;
};

// The record whose header starts at payloadAt, as every want but its
// start needs it; its payload size and rowid are read elsewhere.
bool RegionCarver::recordWithHeaderAt(int64_t payloadAt, int64_t end, int64_t pinnedEnd, Want want,
                                      CellCandidate &cell) const {
    cell.payloadAt = payloadAt;
    cell.firstTypeDerived = false;
    const Varint header = readVarint(page_ + payloadAt, page_ + end);
    if (header.length == 0 || !plausibleHeader(header.value) || header.value > end - payloadAt) return false;
    cell.headerBytes = header.value;
    if (!readTypes(payloadAt + header.length, payloadAt + header.value, cell)) return false;
    const bool allColumns = static_cast<int>(cell.types.size()) == shape_.columns;
    if (want == Want::FirstWholeAtPinnedEnd && !allColumns) return false;
    if (!finish(cell, end) || blobInTextColumn(cell) || implausibleReal(cell)) return false;
    return want != Want::FirstWholeAtPinnedEnd || cell.end == pinnedEnd;
}

std::vector<CellCandidate> RegionCarver::overwrittenAt(int64_t q, int64_t end, int64_t pinnedEnd, bool withHeaderOnly,
                                                       Want want, HeaderReadings *readings) const {
    std::vector<CellCandidate> found;
    const unsigned char *stop = page_ + end;
    auto wanted = [&](const CellCandidate &c) {
        return want != Want::FirstWholeAtPinnedEnd ||
               (c.end == pinnedEnd && static_cast<int>(c.types.size()) == shape_.columns);
    };
    // The record header survived: the payload size and rowid took at least
    // the four overwritten bytes, x bytes in all.
    auto sizeFits = [](int64_t payloadSize, int64_t x) {
        const int sizeBytes = varintLength(static_cast<uint64_t>(payloadSize));
        return sizeBytes <= x - 1 && x - sizeBytes <= 9;
    };
    CellCandidate &cell = scratch_;  // reused: most positions fail, and should cost no allocation
    for (int64_t x = 4; x <= 12 && q + x < end; ++x) {
        int64_t *known = readings ? &readings->at(q + x) : nullptr;
        if (known && (*known == HeaderReadings::kNone || (*known >= 0 && !sizeFits(*known, x)))) continue;
        cell.start = q;
        if (!recordWithHeaderAt(q + x, end, pinnedEnd, want, cell)) {
            if (known) *known = HeaderReadings::kNone;
            continue;
        }
        if (known) *known = cell.payloadSize;
        if (!sizeFits(cell.payloadSize, x)) continue;
        found.push_back(cell);
        if (want != Want::Every) return found;
    }
    // Payload size and rowid took three bytes: the header length is gone,
    // the serial types start right after the overwritten bytes.
    // Two bytes: the header length and the first serial type are gone.
    for (int lost = 1; lost <= 2 && !withHeaderOnly; ++lost) {
        // The first visible type is column 0's (or 1's): most positions
        // fail here, before anything is copied.
        const int firstVisible = lost == 2 ? 1 : 0;
        if (firstVisible < shape_.columns && q + 4 < end && page_[q + 4] < 0x80 &&
            !shape_.acceptsType(firstVisible, page_[q + 4]))
            continue;
        const int64_t payloadAt = q + 4 - lost;
        cell.start = q;
        cell.payloadAt = payloadAt;
        cell.types.clear();
        cell.sizes.clear();
        cell.firstTypeDerived = false;
        if (lost == 2) {
            cell.types.push_back(-1);
            cell.sizes.push_back(0);
        }
        int64_t at = q + 4;
        // A cell must name a value in its visible types (what finish asks):
        // until one is seen no candidate needs its checks.
        bool anyValue = false;
        while (true) {
            const int k = static_cast<int>(cell.types.size());
            if (anyValue && k >= shape_.fewestColumns && (want != Want::FirstWholeAtPinnedEnd || k == shape_.columns) &&
                acceptLostStart(cell, lost, at - (q + 4), end, pinnedEnd) && !blobInTextColumn(cell) &&
                !implausibleReal(cell) && wanted(cell)) {
                found.push_back(cell);
                if (want != Want::Every) return found;
            }
            if (k >= shape_.columns || at >= end) break;
            const Varint t = readVarint(page_ + at, stop);
            if (t.length == 0 || !shape_.acceptsType(k, t.value)) break;
            anyValue |= t.value > 0 && k != shape_.aliasColumn;
            cell.types.push_back(t.value);
            cell.sizes.push_back(serialTypeSize(t.value));
            at += t.length;
        }
    }
    return found;
}

namespace {

// Better first: a cell that ends where the region ends, or where another
// cell starts; then one with every column; then one with more columns.
struct Ranked {
    int fit;
    bool allColumns;
    size_t columns;
    bool operator<(const Ranked &o) const {
        if (fit != o.fit) return fit < o.fit;
        if (allColumns != o.allColumns) return allColumns < o.allColumns;
        return columns < o.columns;
    }
};

}  // namespace

// Where the freeblock header written over a cell's first four bytes says
// its block ends; 0 when the cell kept those bytes or they are no header.
// The header vouches for where the cell starts, not for how it reads: a
// cell with fewer columns than the table is as often a newer cell's bytes
// read from the wrong place, and gets 0.
int64_t RegionCarver::freedBlockEnd(const CellCandidate &cell) const {
    if (cell.intactBytes != 0 || static_cast<int>(cell.types.size()) != shape_.columns || cell.start + 4 > usable_)
        return 0;
    return unjoinedFreeblockEnd(cell.start);
}

// Whether a cell of a run was freed into the run's block: SQLite writes a
// freeblock header over every cell it frees, and a cell freed just before
// the block that follows it joins that block, so cells deleted one after
// another all name the same end (the block's, or one a newer cell has
// since cut short). Bytes of a text never read as two such headers (a
// header starts with a zero byte or names a next block in the page). The
// cell must end where the run goes on: at the region's end, where another
// of its cells starts whole, or where a freeblock header starts (the next
// cell, freed into this block or another): a cell read from the wrong place
// ends in the middle of other bytes.
bool RegionCarver::freedIntoBlock(const CellCandidate &cell, const std::vector<CellCandidate> &run, int64_t end,
                                  int64_t blockEnd) const {
    const int64_t named = freedBlockEnd(cell);
    if (named == 0) return false;
    const bool goesOn = cell.end == end || (cell.end + 4 <= usable_ && unjoinedFreeblockEnd(cell.end) > 0) ||
                        std::any_of(run.begin(), run.end(),
                                    [&](const CellCandidate &c) { return c.start == cell.end && c.intactBytes != 0; });
    if (!goesOn) return false;
    if (named == blockEnd) return true;
    return std::any_of(run.begin() + 1, run.end(), [&](const CellCandidate &other) {
        return other.start != cell.start && freedBlockEnd(other) == named;
    });
}

std::vector<CellCandidate> RegionCarver::freedRun(int64_t begin, int64_t end, int64_t blockEnd) const {
    if (blockEnd < 0) blockEnd = end;
    const bool looselyTyped = shape_.typedColumns < kTypedEnough;
    std::vector<CellCandidate> cells;
    int64_t q = begin;
    bool resumed = false;  // a cell written over part of the run was stepped over
    while (q + 4 < end) {
        std::vector<CellCandidate> candidates = overwrittenAt(q, end, end);
        if (auto intact = intactAt(q, end)) candidates.push_back(std::move(*intact));
        CellCandidate *best = nullptr;
        Ranked bestRank{0, false, 0};
        // A cell with every column that ends with the region cannot be
        // beaten: the look beyond each candidate's end is needed only
        // without one.
        for (CellCandidate &c : candidates)
            if (c.end == end && static_cast<int>(c.types.size()) == shape_.columns) best = &c;
        for (CellCandidate &c : candidates) {
            if (best != nullptr && bestRank.fit == 0) break;  // the unbeatable one above
            int fit = 1;
            if (c.end == end) {
                fit = 3;
            } else if (intactAt(c.end, end) || !overwrittenAt(c.end, end, end, false, Want::First).empty()) {
                fit = 2;
            }
            const Ranked rank{fit, static_cast<int>(c.types.size()) == shape_.columns, c.types.size()};
            // A cell followed by bytes nothing explains must at least have
            // every column.
            if (fit == 1 && !rank.allColumns) continue;
            if (best == nullptr || bestRank < rank) {
                best = &c;
                bestRank = rank;
            }
        }
        if (best == nullptr) {
            // A newer cell written over part of the run: the run goes on
            // at the next cell that was freed into this block, when records
            // have few typed columns (others are found from the end back).
            if (!looselyTyped || cells.empty()) break;
            std::vector<int64_t> named{blockEnd};
            for (size_t i = 1; i < cells.size(); ++i)
                if (const int64_t e = freedBlockEnd(cells[i]); e > 0) named.push_back(e);
            int64_t next = q + 1;
            while (next + 4 < end && std::find(named.begin(), named.end(), unjoinedFreeblockEnd(next)) == named.end())
                ++next;
            if (next + 4 >= end) break;
            q = next;
            resumed = true;
            continue;
        }
        q = best->end;
        cells.push_back(std::move(*best));
    }
    // A run that stops short of the block's end is a chain read through
    // other bytes (an old text, say) as easily as a run of freed cells,
    // when records have few typed columns: past the first cell, whose
    // start the freeblock gives, only cells with their own header whole,
    // or freed into the same block, are kept.
    if ((q < end || resumed) && looselyTyped && cells.size() > 1) {
        std::vector<CellCandidate> kept{cells.front()};
        for (size_t i = 1; i < cells.size(); ++i)
            if (cells[i].intactBytes != 0 || freedIntoBlock(cells[i], cells, end, blockEnd)) kept.push_back(cells[i]);
        cells = std::move(kept);
    }
    if (q < end) {
        // A freeblock ends where a freed cell ended.
        std::vector<CellCandidate> rest = scan(q, end, /*freedUpToEnd=*/true, /*staleFreeblocks=*/false);
        cells.insert(cells.end(), rest.begin(), rest.end());
    }
    return cells;
}

namespace {

// Where cells that follow one another from begin without a gap end
// (begin when none starts there).
int64_t tiledUpTo(const std::vector<CellCandidate> &cells, int64_t begin) {
    std::vector<std::pair<int64_t, int64_t>> spans;
    for (const CellCandidate &c : cells) spans.emplace_back(c.start, c.end);
    std::sort(spans.begin(), spans.end());
    int64_t at = begin;
    for (const auto &[start, stop] : spans) {
        if (start != at) break;
        at = stop;
    }
    return at;
}

}  // namespace

// A freeblock header at q, as SQLite writes one: a size that fits the
// page, and a next block after this one (freeblocks are kept in ascending
// order). Returns where the block ends, or 0.
int64_t RegionCarver::staleFreeblockEnd(int64_t q) const {
    const int64_t next = read16(page_ + q);
    const int64_t size = read16(page_ + q + 2);
    if (size < 4 || q + size > usable_) return 0;
    return next == 0 || (next >= q + size && next + 4 <= usable_) ? q + size : 0;
}

// The same for a header SQLite could have left as it is: a block that
// ends right before the next one would have been joined with it.
int64_t RegionCarver::unjoinedFreeblockEnd(int64_t q) const {
    const int64_t blockEnd = staleFreeblockEnd(q);
    const int64_t next = blockEnd > 0 ? read16(page_ + q) : 0;
    return next == 0 || next > blockEnd + 3 ? blockEnd : 0;
}

std::vector<CellCandidate> RegionCarver::scan(int64_t begin, int64_t end, bool freedUpToEnd, bool staleFreeblocks) const {
    std::vector<CellCandidate> cells;
    int64_t q = begin;
    int64_t lastEnd = begin;
    while (q + 4 < end) {
        // Neither a cell (its payload size is at least 2) nor a freeblock
        // header (its size at least 4) starts here: the usual zeroed space
        // costs one look a byte.
        if (page_[q] < 2 && page_[q + 2] == 0 && page_[q + 3] < 4) {
            // Zeroed space, eight bytes a look: no cell or header starts
            // in four zero bytes.
            ++q;
            while (q + 12 <= end) {
                uint64_t word;
                std::memcpy(&word, page_ + q, sizeof word);
                if (word != 0) break;
                q += 5;
            }
            continue;
        }
        if (auto cell = intactAt(q, end)) {
            q = lastEnd = cell->end;
            cells.push_back(std::move(*cell));
            continue;
        }
        // A freeblock header SQLite left behind when it rebuilt or emptied
        // the page: the freed cells it covered follow it, one after another
        // up to its end. Bytes that merely look like a header are rarely
        // tiled so by cells; records of typed columns are evidence enough
        // when newer cells were written over the block's tail (or the
        // block reaches past the region), records of few typed columns
        // when a second cell was freed into the same block (the run then
        // goes on past a newer cell written over part of it).
        if (const int64_t blockEnd = staleFreeblocks ? staleFreeblockEnd(q) : 0; blockEnd > 0) {
            std::vector<CellCandidate> run = freedRun(q, std::min(blockEnd, end), blockEnd);
            const int64_t tiled = tiledUpTo(run, q);
            int64_t goOnAt = 0;
            if (tiled == blockEnd || (tiled > q && shape_.typedColumns >= kTypedEnough)) {
                goOnAt = tiled;
            } else if (tiled > q && unjoinedFreeblockEnd(q) == blockEnd &&
                       std::any_of(run.begin() + 1, run.end(), [&](const CellCandidate &c) {
                           return freedIntoBlock(c, run, std::min(blockEnd, end), blockEnd);
                       })) {
                goOnAt = std::max(tiled, run.back().end);
            }
            if (goOnAt > 0) {
                q = lastEnd = goOnAt;
                cells.insert(cells.end(), std::make_move_iterator(run.begin()), std::make_move_iterator(run.end()));
                continue;
            }
        }
        ++q;
    }
    // Freed cells whose first bytes were overwritten, one after another up
    // to the region's end: found from the end backwards, each ending where
    // the next starts. Records of few typed columns are found so in any
    // text (a letter reads as a text's serial type): those need a
    // freeblock header to start from.
    int64_t runEnd = end;
    while (runEnd - lastEnd > 4 && shape_.typedColumns >= kTypedEnough) {
        // Bytes never written (or zeroed) hold no cell: the usual gap of a
        // page nothing was deleted from costs one look. A cell whose bytes
        // after its overwritten four are all zero names no value either:
        // the search starts where the last nonzero byte allows.
        int64_t lastNonZero = runEnd - 1;
        while (lastNonZero >= lastEnd && page_[lastNonZero] == 0) --lastNonZero;
        if (lastNonZero < lastEnd) break;
        std::optional<CellCandidate> found;
        const int64_t lowest = std::max(lastEnd, runEnd - usable_);
        // Headers read before were read for another end.
        HeaderReadings readings(lowest, runEnd);
        for (int64_t start = std::min(runEnd - 5, lastNonZero - 4); start >= lowest && !found; --start) {
            std::vector<CellCandidate> whole =
                overwrittenAt(start, runEnd, runEnd, !freedUpToEnd, Want::FirstWholeAtPinnedEnd, &readings);
            if (!whole.empty()) found = std::move(whole.front());
        }
        if (!found) break;
        runEnd = found->start;
        cells.push_back(std::move(*found));
    }
    return cells;
}

std::vector<CellCandidate> RegionCarver::intactCells(int64_t begin, int64_t end) const {
    std::vector<CellCandidate> cells;
    for (int64_t q = begin; q + 4 < end;) {
        if (auto cell = intactAt(q, end)) {
            q = cell->end;
            cells.push_back(std::move(*cell));
        } else {
            ++q;
        }
    }
    return cells;
}

std::vector<CellCandidate> RegionCarver::pointedCells(const BTreePage &header) const {
    std::vector<CellCandidate> cells;
    for (uint32_t i = 0; i < header.cellCount; ++i) {
        const int64_t cell = read16(page_ + header.cellPointers() + 2 * i);
        if (cell < static_cast<int64_t>(header.cellPointers()) || cell >= usable_) continue;
        if (auto found = intactAt(cell, usable_)) cells.push_back(std::move(*found));
    }
    return cells;
}

std::vector<CarvedValue> RegionCarver::values(const CellCandidate &cell) const {
    const LocalPayload local = localPayload(cell.payloadSize, static_cast<uint32_t>(usable_));
    const uint32_t overflow =
        local.localSize < local.payloadSize ? readBigEndian32(page_ + cell.payloadAt + local.localSize) : 0;
    // A payload that fits its page is read where it lies.
    const std::string payload =
        overflow == 0 ? std::string()
                      : assemblePayload(view_, page_ + cell.payloadAt, local.localSize, overflow, cell.payloadSize, inUse_);
    const auto *bytes =
        overflow == 0 ? page_ + cell.payloadAt : reinterpret_cast<const unsigned char *>(payload.data());
    const int64_t available = overflow == 0 ? local.localSize : static_cast<int64_t>(payload.size());
    std::vector<CarvedValue> out(cell.types.size());  // Missing unless known
    int64_t at = cell.headerBytes;
    for (size_t k = 0; k < cell.types.size(); ++k) {
        const int64_t size = cell.sizes[k];
        CarvedValue &value = out[k];
        if (static_cast<int>(k) == shape_.aliasColumn) {
            if (cell.rowid) {
                value.kind = CarvedValue::Kind::Integer;
                value.integer = *cell.rowid;
            }
        } else if (cell.types[k] >= 0 && at + size <= available &&
                   !(size > 0 && at < local.localSize && cell.payloadAt + std::min(at + size, local.localSize) > ownCellsFrom_)) {
            decodeValueInto(cell.types[k], bytes + at, view_.header().textEncoding, value);
        }
        at += size;
    }
    return out;
}

}  // namespace rowcarve
