// The schema-aware carve of a whole database: every place a deleted record
// of a rowid table may remain, live rows and repeats left out.
#include "FileImage.h"
#include "SchemaReader.h"
#include "SerialTypes.h"
#include "TableCarver.h"
#include "ValuesHash.h"
#include "rowcarve/tablecarve.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace rowcarve {

bool CarvedValue::operator==(const CarvedValue &o) const {
    if (kind != o.kind) return false;
    switch (kind) {
    case Kind::Integer: return integer == o.integer;
    case Kind::Real: return std::memcmp(&real, &o.real, sizeof real) == 0;
    case Kind::Text:
    case Kind::Blob: return bytes == o.bytes;
    default: return true;
    }
}

const char *carveSourceName(CarveSource source) {
    switch (source) {
    case CarveSource::Freeblock: return "freeblock";
    case CarveSource::Unallocated: return "unallocated";
    case CarveSource::Freelist: return "freelist";
    case CarveSource::Wal: return "wal";
    case CarveSource::Journal: return "journal";
    }
    return "";
}

namespace {

// The values as one comparable string.
std::string valuesKey(const std::vector<CarvedValue> &values) {
    std::string key;
    for (const CarvedValue &v : values) {
        key += static_cast<char>('0' + static_cast<int>(v.kind));
        switch (v.kind) {
        case CarvedValue::Kind::Integer: key.append(reinterpret_cast<const char *>(&v.integer), sizeof v.integer); break;
        case CarvedValue::Kind::Real: key.append(reinterpret_cast<const char *>(&v.real), sizeof v.real); break;
        case CarvedValue::Kind::Text:
        case CarvedValue::Kind::Blob:
            key += std::to_string(v.bytes.size());
            key += ':';
            key += v.bytes;
            break;
        default: break;
        }
    }
    return key;
}

// Whether a record with unknown parts is the same row as a known one: the
// same rowid when both are known, every value it knows equal.
bool subsumedBy(const std::optional<int64_t> &rowid, const std::vector<CarvedValue> &values,
                const std::optional<int64_t> &otherRowid, const std::vector<CarvedValue> &other) {
    if (values.size() != other.size()) return false;
    if (rowid && otherRowid && *rowid != *otherRowid) return false;
    for (size_t k = 0; k < values.size(); ++k)
        if (values[k].kind != CarvedValue::Kind::Missing && !(values[k] == other[k])) return false;
    return true;
}

// Records kept so far, findable by any one of their known values, so a
// record is compared only with those that share its rarest known value.
class RowIndex {
public:
    void add(const std::optional<int64_t> &rowid, const std::vector<CarvedValue> &values) {
        const auto index = static_cast<uint32_t>(rows_.size());
        rows_.push_back({rowid, values});
        for (size_t k = 0; k < values.size(); ++k)
            if (values[k].kind != CarvedValue::Kind::Missing) buckets_[bucketKey(k, values[k])].push_back(index);
    }
    bool covers(const std::optional<int64_t> &rowid, const std::vector<CarvedValue> &values) const {
        const std::vector<uint32_t> *rarest = nullptr;
        for (size_t k = 0; k < values.size(); ++k) {
            if (values[k].kind == CarvedValue::Kind::Missing) continue;
            const auto it = buckets_.find(bucketKey(k, values[k]));
            if (it == buckets_.end()) return false;  // no kept record has this value here
            if (rarest == nullptr || it->second.size() < rarest->size()) rarest = &it->second;
        }
        if (rarest == nullptr) return false;
        for (uint32_t i : *rarest)
            if (subsumedBy(rowid, values, rows_[i].first, rows_[i].second)) return true;
        return false;
    }

private:
    static std::string bucketKey(size_t k, const CarvedValue &value) {
        return std::to_string(k) + ':' + valuesKey({value});
    }
    std::vector<std::pair<std::optional<int64_t>, std::vector<CarvedValue>>> rows_;
    std::unordered_map<std::string, std::vector<uint32_t>> buckets_;
};

// Whether a record knows every value but perhaps its rowid (and the alias
// column that holds it).
bool missesOnlyRowid(const CarvedRecord &r, int alias) {
    for (size_t k = 0; k < r.values.size(); ++k)
        if (r.values[k].kind == CarvedValue::Kind::Missing && static_cast<int>(k) != alias) return false;
    return true;
}

// Whether a record holds a value beyond its rowid: one whose values were
// all lost (their overflow pages reused, say) or are NULL says nothing of
// the row it was.
bool knowsAValue(const CarvedRecord &r, int alias) {
    for (size_t k = 0; k < r.values.size(); ++k)
        if (static_cast<int>(k) != alias && r.values[k].kind != CarvedValue::Kind::Missing &&
            r.values[k].kind != CarvedValue::Kind::Null)
            return true;
    return false;
}

bool complete(const CarvedRecord &r) {
    if (!r.rowid) return false;
    for (const CarvedValue &v : r.values)
        if (v.kind == CarvedValue::Kind::Missing) return false;
    return true;
}

size_t missingCount(const CarvedRecord &r) {
    size_t n = r.rowid ? 0 : 1;
    for (const CarvedValue &v : r.values) n += v.kind == CarvedValue::Kind::Missing ? 1 : 0;
    return n;
}

bool internalTable(const TableDefinition &table) {
    return table.name.size() >= 7 && strncasecmp(table.name.c_str(), "sqlite_", 7) == 0;
}

struct TableState {
    const TableDefinition *table;
    std::optional<RecordShape> shape;
    std::vector<CarvedRecord> found;
    // ValuesHash::of each found record's values, the alias column unknown;
    // made when the records are compared with the live rows.
    std::vector<uint64_t> valuesHash;
    std::vector<uint32_t> leaves;  // of the live b-tree
};

class DatabaseCarve {
public:
    DatabaseCarve(const CarveInput &input, const DatabaseHeader &header, const WalFrames &wal)
        : input_(input), wal_(wal), view_(input.file, input.fileLength, header, wal) {}

    bool run(const std::string &wanted, std::vector<CarvedRecord> &records, std::string &error) {
        schema_ = readSchemaFrom(view_);
        for (const TableDefinition &t : schema_.tables) {
            if (t.withoutRowid || t.columns.empty()) continue;
            if (!wanted.empty() && !(&t == schema_.table(wanted))) continue;
            tables_.push_back(TableState{&t, std::nullopt, {}, {}});
        }
        if (!wanted.empty() && tables_.empty()) {
            error = schema_.table(wanted) ? "table " + wanted + " has no rowid" : "no table " + wanted + " in the schema";
            return false;
        }
        readLiveTrees();
        carveLeaves();
        carveInteriorGaps();
        carveFreelist();
        carveWal();
        carveJournal();
        for (TableState &state : tables_) {
            dropLiveCopies(state);
            keepDistinct(state, records);
        }
        return true;
    }

private:
    // Which pages live b-trees, their rows' overflow chains and the
    // freelist's trunks hold, which table owns each live leaf, and
    // how many columns the oldest and newest live rows have.
    void readLiveTrees() {
        std::vector<uint32_t> roots{1};
        for (const TableDefinition &t : schema_.tables) roots.push_back(t.rootPage);
        roots.insert(roots.end(), schema_.otherRootPages.begin(), schema_.otherRootPages.end());
        std::map<uint32_t, std::vector<uint32_t>> treePages;  // by root
        for (uint32_t root : roots) {
            std::vector<uint32_t> &pages = treePages[root];
            if (pages.empty()) collectTreePages(view_, root, pages);
            inUse_.insert(pages.begin(), pages.end());
        }
        // A table's leaves are the pages of its tree that are table leaves,
        // in the order of the walk.
        const uint32_t usable = view_.header().usableSize;
        auto leavesOf = [&](uint32_t root) {
            std::vector<uint32_t> leaves;
            for (uint32_t page : treePages[root]) {
                BTreePage header;
                if (readBTreePage(view_.page(page), page, usable, header) && header.type == kTableLeaf)
                    leaves.push_back(page);
            }
            return leaves;
        };
        for (const TableDefinition &t : schema_.tables)
            if (!t.withoutRowid)
                for (uint32_t leaf : leavesOf(t.rootPage)) collectOverflowPages(view_, leaf, inUse_);
        // A freed page that became a freelist trunk had its first bytes
        // written over with the list of its leaves: an overflow chain that
        // reaches one ends there.
        trunks_ = freelistTrunks(view_);
        inUse_.insert(trunks_.begin(), trunks_.end());
        for (size_t i = 0; i < tables_.size(); ++i) {
            TableState &state = tables_[i];
            const int columns = static_cast<int>(state.table->columns.size());
            int fewest = columns;
            state.leaves = leavesOf(state.table->rootPage);
            const std::vector<uint32_t> &leaves = state.leaves;
            for (uint32_t leaf : leaves) owner_[leaf] = i;
            for (uint32_t page : treePages[state.table->rootPage])
                if (!owner_.count(page)) interior_[page] = i;
            // Rows written before columns were added sit at the start.
            for (size_t k = 0; k < leaves.size() && k < 2; ++k)
                visitLeafCells(view_, leaves[k], [&](uint32_t, int64_t, const std::string &payload) {
                    DecodedRecord record;
                    if (decodeRecord(reinterpret_cast<const unsigned char *>(payload.data()), payload.size(),
                                     view_.header().textEncoding, record))
                        fewest = std::min(fewest, static_cast<int>(record.values.size()));
                });
            // A carved record may have as few columns as the live rows show,
            // or two thirds of the table's.
            state.shape.emplace(*state.table, std::min(fewest, std::max(1, (2 * columns + 2) / 3)));
        }
    }

    // Whether the table holds a live row with this rowid and these values
    // (those that are known).
    bool isLive(const TableState &state, int64_t rowid, const std::vector<CarvedValue> &values) const {
        std::string payload;
        if (!findRow(view_, state.table->rootPage, rowid, payload)) return false;
        DecodedRecord record;
        if (!decodeRecord(reinterpret_cast<const unsigned char *>(payload.data()), payload.size(),
                          view_.header().textEncoding, record))
            return false;
        const int alias = state.table->rowidAliasColumn();
        if (alias >= 0 && alias < static_cast<int>(record.values.size())) {
            record.values[static_cast<size_t>(alias)].kind = CarvedValue::Kind::Integer;
            record.values[static_cast<size_t>(alias)].integer = rowid;
        }
        // A row rewritten after columns were added holds them now; its
        // copy from before holds only the first ones.
        if (record.values.size() > values.size()) record.values.resize(values.size());
        // A copy of a live row whose overflow pages the live row still
        // holds is read without them: its unknown values match anything.
        return subsumedBy(rowid, values, rowid, record.values);
    }

    void carveLeaves() {
        for (const auto &[number, index] : owner_) {
            const unsigned char *page = view_.page(number);
            bool fromWal = false;
            const int64_t base = view_.offsetOf(number, fromWal);
            const PageView then = viewOfCopy(number);
            carvePage(index, page, number, base, fromWal ? CarveSource::Wal : CarveSource::Freeblock, false, &then);
        }
    }

    // A table's root page, once full, has its cells moved to a new leaf
    // and becomes an interior page: the old cells stay whole in its
    // unallocated space, rows deleted since among them.
    void carveInteriorGaps() {
        const int64_t usable = view_.header().usableSize;
        for (const auto &[number, index] : interior_) {
            const unsigned char *page = view_.page(number);
            BTreePage header;
            if (!readBTreePage(page, number, static_cast<uint32_t>(usable), header) || header.type != kTableInterior)
                continue;
            const int64_t gapStart = static_cast<int64_t>(header.cellPointers()) + 2 * int64_t{header.cellCount};
            const int64_t gapEnd = std::min<int64_t>(header.contentStart, usable);
            if (gapEnd - gapStart < 5) continue;
            bool fromWal = false;
            const int64_t base = view_.offsetOf(number, fromWal);
            const PageView then = viewOfCopy(number);
            const RegionCarver carver(then, *tables_[index].shape, page, &inUse_, gapEnd);
            PageCells found;
            found.ownCellsFrom = gapEnd;
            for (CellCandidate &cell : carver.intactCells(gapStart, gapEnd))
                found.cells.emplace_back(std::move(cell), fromWal ? CarveSource::Wal : CarveSource::Unallocated);
            reportCells(index, page, base, found, &then);
        }
    }

    void carveFreelist() {
        for (uint32_t number : freelistPages(view_)) {
            bool fromWal = false;
            const int64_t base = view_.offsetOf(number, fromWal);
            const PageView then = viewOfCopy(number);
            carveLoosePage(view_.page(number), number, base, fromWal ? CarveSource::Wal : CarveSource::Freelist, &then);
        }
    }

    // The database as it was when the current copy of a page was written
    // (by the file, or a "-wal" frame): its records' overflow pages as
    // they were then, before newer transactions took them.
    PageView viewOfCopy(uint32_t number) {
        const auto frame = wal_.committed.find(number);
        if (wal_.pageSize != view_.header().pageSize || frame == wal_.committed.end()) return olderView(-1);
        return olderView(static_cast<int64_t>(wal_.transactionEnd(frame->second)));
    }

    // The database once frame lastFrame was written (-1: the file before
    // its "-wal"), with its freelist's trunks then.
    PageView olderView(int64_t lastFrame) {
        auto trunks = trunksThen_.find(lastFrame);
        if (trunks == trunksThen_.end())
            trunks = trunksThen_.emplace(lastFrame, freelistTrunks(view_.asOfFrame(lastFrame, nullptr))).first;
        return view_.asOfFrame(lastFrame, &trunks->second);
    }

    // Older copies of pages: every "-wal" frame that is not the current
    // copy, and the file's own copy of each page the "-wal" replaced.
    void carveWal() {
        if (wal_.pageSize != view_.header().pageSize) return;
        for (size_t i = 0; i < wal_.frames.size(); ++i) {
            const PageCopy &frame = wal_.frames[i];
            const auto current = wal_.committed.find(frame.page);
            if (current != wal_.committed.end() && current->second == i) continue;
            // Its records' overflow pages as the transaction that wrote it left them.
            const PageView then = olderView(static_cast<int64_t>(wal_.transactionEnd(i)));
            carveLoosePage(frame.bytes, frame.page, frame.offset, CarveSource::Wal, &then);
        }
        // The file's own copies are older than every frame: their records'
        // overflow pages are read as the file has them too.
        const PageView fileView = olderView(-1);
        for (const auto &[number, index] : wal_.committed) {
            if (const unsigned char *page = view_.filePage(number))
                carveLoosePage(page, number, int64_t{number - 1} * view_.header().pageSize, CarveSource::Wal, &fileView);
        }
    }

    void carveJournal() {
        for (const PageCopy &copy : readJournal(input_.journal, input_.journalLength, view_.header().pageSize))
            carveLoosePage(copy.bytes, copy.page, copy.offset, CarveSource::Journal);
    }

    // A page that no live table owns (or an older copy of one): carved for
    // its last owner when it had one, otherwise for the table whose records
    // cover most of its bytes (a table of few loosely typed columns finds
    // many small records in any bytes). asOf (null: the current view) is the
    // database as it was when the copy was written.
    void carveLoosePage(const unsigned char *page, uint32_t number, int64_t base, CarveSource source,
                        const PageView *asOf = nullptr) {
        if (page == nullptr) return;
        const auto owner = owner_.find(number);
        if (owner != owner_.end()) {
            carvePage(owner->second, page, number, base, source, true, asOf);
            return;
        }
        size_t best = tables_.size();
        size_t bestCovered = 0;
        PageCells bestCells;
        for (size_t i = 0; i < tables_.size(); ++i) {
            // SQLite's own tables (sqlite_sequence, sqlite_stat1) live on a
            // page or two that are not freed, and their loosely typed
            // columns fit any bytes.
            if (internalTable(*tables_[i].table)) continue;
            PageCells cells = cellsOf(i, page, number, source, true, asOf);
            const size_t covered = cells.covered();
            if (covered > bestCovered) {
                best = i;
                bestCovered = covered;
                bestCells = std::move(cells);
            }
        }
        if (best == tables_.size()) return;
        reportCells(best, page, base, bestCells, asOf);
    }

    // The cells of one page that may hold one table's deleted records, and
    // what the page says of its own bytes.
    struct PageCells {
        std::vector<std::pair<CellCandidate, CarveSource>> cells;
        int64_t ownCellsFrom = -1;  // an interior or index page's own cells start there
        size_t covered() const {
            size_t bytes = 0;
            for (const auto &[cell, kind] : cells) bytes += static_cast<size_t>(cell.end - cell.start);
            return bytes;
        }
    };

    // Carves one page for one table. allCells: the page is not live, so its
    // pointed cells are deleted records too. Returns the records found.
    // Overflow pages are read through asOf (null: the current view).
    size_t carvePage(size_t index, const unsigned char *page, uint32_t number, int64_t base, CarveSource source,
                     bool allCells, const PageView *asOf = nullptr) {
        return reportCells(index, page, base, cellsOf(index, page, number, source, allCells, asOf), asOf);
    }

    PageCells cellsOf(size_t index, const unsigned char *page, uint32_t number, CarveSource source, bool allCells,
                      const PageView *asOf = nullptr) {
        TableState &state = tables_[index];
        const int64_t usable = view_.header().usableSize;
        BTreePage header;
        const bool btree = readBTreePage(page, number, static_cast<uint32_t>(usable), header);
        const bool leaf = btree && header.type == kTableLeaf;
        PageCells found;
        // An interior or index page that took over a leaf's bytes keeps its
        // own cells where the leaf's last cells were: a record read from
        // there is one written over, not one deleted.
        const int64_t ownCellsFrom = found.ownCellsFrom =
            btree && !leaf && header.contentStart > 0 ? std::min<int64_t>(header.contentStart, usable) : -1;
        const RegionCarver carver(asOf ? *asOf : view_, *state.shape, page, &inUse_, ownCellsFrom);
        auto add = [&](std::vector<CellCandidate> cells, CarveSource kind) {
            for (CellCandidate &c : cells)
                if (ownCellsFrom < 0 || c.payloadAt + c.headerBytes <= ownCellsFrom)
                    found.cells.emplace_back(std::move(c), kind);
        };
        if (!leaf) {
            if (!allCells) return found;
            // A freelist trunk's first bytes are its list of leaves.
            int64_t begin = 0;
            if (trunks_.count(number) && page == view_.page(number))
                begin = 8 + 4 * std::min<int64_t>(readBigEndian32(page + 4), (usable - 8) / 4);
            add(carver.scan(begin, usable), source);
        } else {
            const bool live = source == CarveSource::Freeblock;
            if (allCells) add(carver.pointedCells(header), source);
            // Freeblocks: each the start of a freed cell.
            // SQLite keeps them in ascending order; a damaged chain that
            // is not may loop, and ends where it meets itself.
            std::vector<uint32_t> ascending;
            std::unordered_set<uint32_t> seen;  // once the order breaks
            uint32_t block = header.firstFreeblock;
            while (block != 0 && block + 4 <= usable) {
                if (!seen.empty() || (!ascending.empty() && block <= ascending.back())) {
                    if (seen.empty()) seen.insert(ascending.begin(), ascending.end());
                    if (!seen.insert(block).second) break;
                } else {
                    ascending.push_back(block);
                }
                const int64_t size = read16(page + block + 2);
                const int64_t end = std::min<int64_t>(block + std::max<int64_t>(size, 4), usable);
                add(carver.freedRun(block, end), live ? CarveSource::Freeblock : source);
                block = read16(page + block);
            }
            // The unallocated gap between the cell pointers and the cells.
            const int64_t gapStart = static_cast<int64_t>(header.cellPointers()) + 2 * int64_t{header.cellCount};
            const int64_t gapEnd = std::min<int64_t>(header.contentStart, usable);
            if (gapStart < gapEnd)
                add(carver.scan(gapStart, gapEnd, gapEnd == header.contentStart), live ? CarveSource::Unallocated : source);
        }
        return found;
    }

    // Reports a page's cells for one table; returns how many were records
    // of no live row.
    size_t reportCells(size_t index, const unsigned char *page, int64_t base, const PageCells &found,
                       const PageView *asOf) {
        TableState &state = tables_[index];
        const RegionCarver carver(asOf ? *asOf : view_, *state.shape, page, &inUse_, found.ownCellsFrom);
        size_t reported = 0;
        for (const auto &[cell, kind] : found.cells) reported += report(state, carver, cell, kind, base) ? 1 : 0;
        return reported;
    }

    bool report(TableState &state, const RegionCarver &carver, const CellCandidate &cell, CarveSource source, int64_t base) {
        CarvedRecord record;
        record.values = carver.values(cell);
        record.rowid = cell.rowid;
        if (!knowsAValue(record, state.table->rowidAliasColumn())) return false;
        if (cell.rowid && isLive(state, *cell.rowid, record.values)) return false;
        record.table = state.table->name;
        record.source = source;
        record.offset = base + cell.start;
        state.found.push_back(std::move(record));
        return true;
    }

    // Records whose rowid is gone but whose other values all equal a live
    // row's are stale copies of it (left behind when cells moved); so are
    // those whose known values do, their other values lost where newer
    // bytes were written over them. The live rows are read only when there
    // is such a record to compare: once for the records that know every
    // value, once for each of the commonest sets of values known.
    void dropLiveCopies(TableState &state) const {
        const int alias = state.table->rowidAliasColumn();
        // Which values of a record are unknown (the alias column's always).
        auto unknownOf = [alias](const CarvedRecord &r) {
            std::vector<char> unknown(r.values.size(), 0);
            bool anyKnown = false;
            for (size_t k = 0; k < r.values.size(); ++k) {
                unknown[k] = static_cast<int>(k) == alias || r.values[k].kind == CarvedValue::Kind::Missing;
                anyKnown |= !unknown[k];
            }
            return anyKnown ? unknown : std::vector<char>();
        };
        ValuesHash hash;
        state.valuesHash.resize(state.found.size());
        for (size_t i = 0; i < state.found.size(); ++i) state.valuesHash[i] = hash.of(state.found[i].values, alias);
        std::vector<bool> copy(state.found.size(), false);
        std::vector<size_t> wholeRecords;
        std::map<std::vector<char>, std::vector<size_t>> partial;  // by the values they lack
        for (size_t i = 0; i < state.found.size(); ++i) {
            const CarvedRecord &r = state.found[i];
            if (r.rowid) continue;
            if (missesOnlyRowid(r, alias)) {
                wholeRecords.push_back(i);
            } else if (std::vector<char> unknown = unknownOf(r); !unknown.empty()) {
                partial[std::move(unknown)].push_back(i);
            }
        }
        markLiveCopies(state, wholeRecords, nullptr, copy);
        std::vector<const std::pair<const std::vector<char>, std::vector<size_t>> *> groups;
        for (const auto &group : partial) groups.push_back(&group);
        std::stable_sort(groups.begin(), groups.end(),
                         [](const auto *a, const auto *b) { return a->second.size() > b->second.size(); });
        if (groups.size() > kMostPartialGroups) groups.resize(kMostPartialGroups);
        for (const auto *group : groups) markLiveCopies(state, group->second, &group->first, copy);
        std::vector<CarvedRecord> kept;
        std::vector<uint64_t> keptHashes;
        for (size_t i = 0; i < state.found.size(); ++i)
            if (!copy[i]) {
                kept.push_back(std::move(state.found[i]));
                keptHashes.push_back(state.valuesHash[i]);
            }
        state.found = std::move(kept);
        state.valuesHash = std::move(keptHashes);
    }

    // Each reading of the live rows costs a pass over the table.
    static constexpr size_t kMostPartialGroups = 8;

    // Marks which of the records (indexes into state.found, all with the
    // same values unknown when unknown is given) a live row holds.
    void markLiveCopies(const TableState &state, const std::vector<size_t> &records, const std::vector<char> *unknown,
                        std::vector<bool> &copy) const {
        if (records.empty()) return;
        const int alias = state.table->rowidAliasColumn();
        ValuesHash hash;
        // The live rows' values, as many as the records to compare have (a
        // row rewritten after columns were added has more than its copy).
        std::vector<char> counts;
        for (size_t i : records) {
            const size_t n = state.found[i].values.size();
            if (counts.size() <= n) counts.resize(n + 1, 0);
            counts[n] = 1;
        }
        const std::optional<ValuesHash::Filter> filter = liveRowFilter(state, records, alias, hash);
        const ValuesHash::Filter *filterOrNull = filter ? &*filter : nullptr;
        HashSet64 live;
        auto insert = [&live](uint64_t key) { live.insert(key); };
        const int encoding = view_.header().textEncoding;
        for (uint32_t leaf : state.leaves)
            visitLeafCellBytes(view_, leaf, [&](const LeafCellBytes &cell) {
                if (cell.overflow == 0) {
                    hash.ofPayload(cell.local, static_cast<size_t>(cell.localSize), encoding, alias, unknown, counts,
                                   filterOrNull, insert);
                    return;
                }
                const std::string payload =
                    assemblePayload(view_, cell.local, cell.localSize, cell.overflow, cell.payloadSize);
                hash.ofPayload(reinterpret_cast<const unsigned char *>(payload.data()), payload.size(), encoding, alias,
                               unknown, counts, filterOrNull, insert);
            });
        for (size_t i : records)
            if (live.contains(state.valuesHash[i])) copy[i] = true;
    }

    // The column whose values tell the records to compare apart best (most
    // distinct ones among the first thousand), and their values there: a
    // live row with another value cannot be one of them. None when no
    // column but the rowid alias is known in every record.
    static std::optional<ValuesHash::Filter> liveRowFilter(const TableState &state, const std::vector<size_t> &indexes,
                                                           int alias, ValuesHash &hash) {
        std::vector<const CarvedRecord *> records;
        size_t fewest = SIZE_MAX;
        for (size_t i : indexes) {
            records.push_back(&state.found[i]);
            fewest = std::min(fewest, state.found[i].values.size());
        }
        ValuesHash::Filter filter;
        size_t mostDistinct = 0;
        const size_t sample = std::min<size_t>(records.size(), 1024);
        for (size_t k = 0; k < fewest; ++k) {
            if (static_cast<int>(k) == alias) continue;
            if (std::any_of(records.begin(), records.end(),
                            [k](const CarvedRecord *r) { return r->values[k].kind == CarvedValue::Kind::Missing; }))
                continue;
            HashSet64 distinct;
            distinct.reserve(sample);
            for (size_t i = 0; i < sample; ++i) distinct.insert(hash.ofValue(records[i]->values[k]));
            if (distinct.size() > mostDistinct) {
                mostDistinct = distinct.size();
                filter.column = k;
                if (mostDistinct == sample) break;  // no column tells more apart
            }
        }
        if (mostDistinct == 0) return std::nullopt;
        filter.values.reserve(records.size());
        for (const CarvedRecord *r : records) filter.values.insert(hash.ofValue(r->values[filter.column]));
        return filter;
    }

    // Each row once: a record that a live row or a more complete record
    // covers is left out; the rest keep the order they were found in.
    static void keepDistinct(TableState &state, std::vector<CarvedRecord> &records) {
        std::vector<size_t> order(state.found.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::vector<size_t> missing(state.found.size());
        for (size_t i = 0; i < missing.size(); ++i) missing[i] = missingCount(state.found[i]);
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return missing[a] < missing[b]; });
        std::vector<bool> keep(state.found.size(), false);
        // Most records miss at most the rowid and its alias column: for them
        // one lookup of the other values is enough; the rest are compared
        // value by value. Lookups go by a hash of the values, each match
        // checked value by value.
        const int alias = state.table->rowidAliasColumn();
        auto sameOtherValues = [alias](const CarvedRecord &a, const CarvedRecord &b) {
            if (a.values.size() != b.values.size()) return false;
            for (size_t k = 0; k < a.values.size(); ++k)
                if (static_cast<int>(k) != alias && !(a.values[k] == b.values[k])) return false;
            return true;
        };
        bool anyOther = false;
        for (const CarvedRecord &r : state.found) anyOther |= !missesOnlyRowid(r, alias);
        RowIndex kept;  // only needed for records that miss more
        ValuesHash hash;
        HashIndex exact(state.found.size());          // complete records kept
        HashIndex byOtherValues(state.found.size());  // records kept that miss at most the rowid
        for (size_t i : order) {
            const CarvedRecord &r = state.found[i];
            const bool simple = missesOnlyRowid(r, alias);
            const uint64_t other = simple ? state.valuesHash[i] : 0;
            uint64_t whole = 0;
            if (complete(r)) {
                whole = hash.of(r.values, -1) ^ (static_cast<uint64_t>(*r.rowid) * 0x9E3779B97F4A7C15ull);
                if (exact.any(whole, [&](size_t j) {
                        return state.found[j].rowid == r.rowid && state.found[j].values == r.values;
                    }))
                    continue;
            } else if (simple) {
                if (byOtherValues.any(other, [&](size_t j) {
                        const CarvedRecord &k = state.found[j];
                        return sameOtherValues(k, r) && (!r.rowid || !k.rowid || k.rowid == r.rowid);
                    }))
                    continue;
            } else if (kept.covers(r.rowid, r.values)) {
                continue;
            }
            if (complete(r)) exact.insert(whole, i);
            if (simple) byOtherValues.insert(other, i);
            if (anyOther) kept.add(r.rowid, r.values);
            keep[i] = true;
        }
        for (size_t i = 0; i < state.found.size(); ++i)
            if (keep[i]) records.push_back(std::move(state.found[i]));
        state.found.clear();
        state.valuesHash.clear();
    }

    const CarveInput &input_;
    const WalFrames &wal_;
    PageView view_;
    std::map<int64_t, PageSet> trunksThen_;  // by the last frame of an older view
    Schema schema_;
    std::vector<TableState> tables_;
    std::map<uint32_t, size_t> owner_;  // live leaf page -> table
    std::map<uint32_t, size_t> interior_;  // live interior page -> table
    PageSet inUse_;  // pages live b-trees, their rows' overflow chains and the freelist's trunks hold
    PageSet trunks_;  // the freelist's trunk pages
};

}  // namespace

bool carveDeletedRecords(const CarveInput &input, const std::string &table, std::vector<CarvedRecord> &records,
                         std::string &error) {
    const WalFrames wal = readWal(input.wal, input.walLength);
    DatabaseHeader header;
    if (input.file == nullptr || !readDatabaseHeader(input.file, input.fileLength, wal.pageSize, header)) {
        error = "not a SQLite database";
        return false;
    }
    DatabaseCarve carve(input, header, wal);
    return carve.run(table, records, error);
}

namespace {

// A database file mapped with the "-wal" and "-journal" beside it, when
// they are there (a missing companion is simply not read).
struct FileWithCompanions {
    FileImage file, wal, journal;
    CarveInput input;

    bool load(const char *path, std::string &error) {
        if (!file.load(path)) {
            error = "cannot open " + std::string(path ? path : "");
            return false;
        }
        input.file = file.bytes();
        input.fileLength = static_cast<size_t>(file.length());
        if (loadCompanion(std::string(path) + "-wal", wal)) {
            input.wal = wal.bytes();
            input.walLength = static_cast<size_t>(wal.length());
        }
        if (loadCompanion(std::string(path) + "-journal", journal)) {
            input.journal = journal.bytes();
            input.journalLength = static_cast<size_t>(journal.length());
        }
        return true;
    }

    static bool loadCompanion(const std::string &path, FileImage &image) {
        struct stat info {};
        return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && image.load(path.c_str());
    }
};

}  // namespace

bool carveDeletedRecordsOfFile(const char *path, const std::string &table, std::vector<CarvedRecord> &records,
                               std::string &error) {
    FileWithCompanions files;
    return files.load(path, error) && carveDeletedRecords(files.input, table, records, error);
}

bool readSchemaOfFile(const char *path, Schema &schema, std::string &error) {
    FileWithCompanions files;
    return files.load(path, error) &&
           readSchema(files.input.file, files.input.fileLength, files.input.wal, files.input.walLength, schema, error);
}

}  // namespace rowcarve
