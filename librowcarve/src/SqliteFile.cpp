/*
 * Reads a SQLite database and the files beside it: the 100-byte header, the write-ahead log's
 * frames with their checksum chain, and a rollback journal's saved pages. PageView turns a page
 * number into bytes, preferring committed WAL frames whose page size matches the header; after
 * asOfFrame sets a frame limit, it uses the newest WAL copy written by that frame instead. On top
 * of it, the b-tree helpers parse page headers, walk trees while skipping pages already seen,
 * follow overflow chains to rebuild payloads, decode records into typed values and list freelist
 * pages. Loops and out-of-range pointers end a walk rather than failing it.
 */
#include "SqliteFile.h"

#include "SerialTypes.h"
#include "rowcarve/utf8text.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace rowcarve {

// A big-endian varint of up to nine bytes: each of the first eight gives seven bits while the high
// bit is set, and the ninth gives all eight. Example: 0x81 0x00 is 128 in two bytes. Reaching end
// before the last byte returns a default Varint.
Varint readLongVarint(const unsigned char *at, const unsigned char *end) {
    Varint v;
    uint64_t value = 0;
    for (int i = 0; i < 9; ++i) {
        if (at + i >= end) return Varint{};
        const unsigned char b = at[i];
        if (i == 8) {
            value = (value << 8) | b;
            v.value = static_cast<int64_t>(value);
            v.length = 9;
            return v;
        }
        value = (value << 7) | (b & 0x7F);
        if ((b & 0x80) == 0) {
            v.value = static_cast<int64_t>(value);
            v.length = i + 1;
            return v;
        }
    }
    return Varint{};
}

// The bytes readLongVarint would use for value. Length n holds 7n bits for up to eight bytes, and
// 2^56 or more needs nine. Example: 300 is at least 128 but below 16384, so 2.
int varintLength(uint64_t value) {
    int length = 1;
    while (length < 9 && (length == 8 ? value >= (uint64_t{1} << 56) : value >= (uint64_t{1} << (7 * length)))) ++length;
    return length;
}

namespace {

bool soundPageSize(uint32_t size) { return size >= 512 && size <= 65536 && (size & (size - 1)) == 0; }

}  // namespace

// Reads the page size at offset 16 (1 means 65536), reserved bytes at 20, the first freelist trunk
// at 32 and the text encoding at 56. pageCount comes from the file length, so a truncated file
// counts only its whole pages.
bool readDatabaseHeader(const unsigned char *file, size_t length, uint32_t walPageSize, DatabaseHeader &header) {
    if (length < 100) return false;
    uint32_t pageSize = read16(file + 16);
    if (pageSize == 1) pageSize = 65536;
    if (!soundPageSize(pageSize)) {
        // A damaged header: the "-wal" knows the page size too.
        if (!soundPageSize(walPageSize)) return false;
        pageSize = walPageSize;
    }
    header.pageSize = pageSize;
    const uint32_t reserved = file[20];
    // A reserve that would leave fewer than 480 usable bytes is ignored. Example: 4096 with 32
    // reserved gives 4064.
    header.usableSize = pageSize - reserved >= 480 ? pageSize - reserved : pageSize;
    header.pageCount = static_cast<uint32_t>(std::min<size_t>(length / pageSize, UINT32_MAX));
    header.firstFreelistTrunk = readBigEndian32(file + 32);
    const uint32_t encoding = readBigEndian32(file + 56);
    header.textEncoding = encoding >= 1 && encoding <= 3 ? static_cast<int>(encoding) : 1;
    return true;
}

namespace {

// Running WAL checksum over pairs of 32-bit words. The sums carry over from one add to the next,
// which chains each frame to everything before it. Bytes after the last whole eight are ignored.
struct WalChecksum {
    uint32_t s0 = 0, s1 = 0;
    void add(const unsigned char *bytes, size_t size, bool bigEndian) {
        for (size_t i = 0; i + 8 <= size; i += 8) {
            uint32_t a, b;
            if (bigEndian) {
                a = readBigEndian32(bytes + i);
                b = readBigEndian32(bytes + i + 4);
            } else {
                // Little-endian words are copied in the machine's own byte order.
                std::memcpy(&a, bytes + i, 4);
                std::memcpy(&b, bytes + i + 4, 4);
            }
            s0 += a + s1;
            s1 += b + s0;
        }
    }
};

}  // namespace

// The magic's low bit selects big-endian checksums. Every frame with a nonzero page number goes
// into frames and copies. Only frames in an unbroken checksum chain, closed by a commit frame,
// enter committed, and for each page the later frame wins.
WalFrames readWal(const unsigned char *wal, size_t length) {
    WalFrames out;
    if (wal == nullptr || length < 32) return out;
    const uint32_t magic = readBigEndian32(wal);
    if (magic != 0x377f0682 && magic != 0x377f0683) return out;
    const bool bigEndian = magic & 1;
    const uint32_t pageSize = readBigEndian32(wal + 8);
    if (!soundPageSize(pageSize)) return out;
    out.pageSize = pageSize;
    const uint32_t salt1 = readBigEndian32(wal + 16), salt2 = readBigEndian32(wal + 20);
    WalChecksum sum;
    sum.add(wal, 24, bigEndian);
    // If the header checksum fails, chainHolds is false from the start and no frame counts as
    // committed.
    bool chainHolds = sum.s0 == readBigEndian32(wal + 24) && sum.s1 == readBigEndian32(wal + 28);
    std::vector<size_t> pending;
    const size_t frameSize = 24 + size_t{pageSize};
    for (size_t at = 32; at + frameSize <= length; at += frameSize) {
        const unsigned char *frame = wal + at;
        const uint32_t page = readBigEndian32(frame);
        if (page == 0) continue;
        // endsTransaction marks a commit frame, whose database size at frame offset 4 is nonzero.
        out.frames.push_back(PageCopy{page, frame + 24, static_cast<int64_t>(at + 24), readBigEndian32(frame + 4) != 0});
        out.copies[page].push_back(out.frames.size() - 1);
        if (!chainHolds) continue;
        // Frames of this generation whose checksums hold; the first that
        // fails ends what counts as committed.
        if (readBigEndian32(frame + 8) != salt1 || readBigEndian32(frame + 12) != salt2) {
            chainHolds = false;
            continue;
        }
        // The checksum covers the frame header's first eight bytes and the page data, and it
        // continues the running sums.
        sum.add(frame, 8, bigEndian);
        sum.add(frame + 24, pageSize, bigEndian);
        if (sum.s0 != readBigEndian32(frame + 16) || sum.s1 != readBigEndian32(frame + 20)) {
            chainHolds = false;
            continue;
        }
        // Frames wait in pending until a commit frame closes their transaction, so frames after
        // the last commit never become committed.
        pending.push_back(out.frames.size() - 1);
        if (readBigEndian32(frame + 4) != 0) {
            for (size_t index : pending) out.committed[out.frames[index].page] = index;
            pending.clear();
        }
    }
    out.transactionEnds.resize(out.frames.size());
    // For each frame, stores the index of the first frame at or after it that ends a transaction,
    // or else the last frame. Example: endsTransaction F,F,T,F gives 2,2,2,3.
    for (size_t i = out.frames.size(); i-- > 0;)
        out.transactionEnds[i] = out.frames[i].endsTransaction || i + 1 == out.frames.size() ? i : out.transactionEnds[i + 1];
    return out;
}

// Each segment has a header with the record count at 8, sector size at 20 and page size at 24,
// taking one sector. Records follow: a 4-byte page number, the page, then a 4-byte checksum.
// offset points at the page bytes.
std::vector<PageCopy> readJournal(const unsigned char *journal, size_t length, uint32_t pageSize) {
    static const unsigned char kMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    std::vector<PageCopy> pages;
    if (journal == nullptr) return pages;
    size_t at = 0;
    // Each segment: a header in its own sector, then page records.
    while (at + 28 <= length && std::memcmp(journal + at, kMagic, 8) == 0) {
        uint32_t sector = readBigEndian32(journal + at + 20);
        uint32_t journalPageSize = readBigEndian32(journal + at + 24);
        // A page size in the journal header that is not sound falls back to the database's. If
        // that also fails, reading stops.
        if (!soundPageSize(journalPageSize)) journalPageSize = pageSize;
        if (!soundPageSize(journalPageSize)) break;
        if (sector < 32 || sector > 65536 || (sector & (sector - 1)) != 0) sector = 512;
        const uint32_t records = readBigEndian32(journal + at + 8);
        at += sector;
        const size_t recordSize = 8 + size_t{journalPageSize};
        uint32_t read = 0;
        // A count of 0 or 0xFFFFFFFF reads records until page number 0 or the end, then ends the
        // scan. Any other count reads that many records and goes on to the next segment.
        while (at + recordSize <= length && (records == 0 || records == UINT32_MAX || read < records)) {
            const uint32_t page = readBigEndian32(journal + at);
            if (page == 0) break;
            pages.push_back(PageCopy{page, journal + at + 4, static_cast<int64_t>(at + 4)});
            at += recordSize;
            ++read;
        }
        if (records == 0 || records == UINT32_MAX) break;
        // Rounds up to the next sector boundary. Example: 1000 with 512-byte sectors becomes 1024.
        at = (at + sector - 1) / sector * sector;
    }
    return pages;
}

PageView::PageView(const unsigned char *file, size_t fileLength, const DatabaseHeader &header, const WalFrames &wal)
    : file_(file), fileLength_(fileLength), header_(header), wal_(wal), pageCount_(header.pageCount) {
    // Committed WAL pages past the end of the file raise the page count. A WAL whose page size
    // differs from the header's is ignored here and in every lookup.
    if (wal_.pageSize == header_.pageSize)
        for (const auto &[page, index] : wal_.committed) pageCount_ = std::max(pageCount_, page);
}

// The copy sees WAL frames up to lastFrame, committed or not. trunksThen is kept only as a
// pointer, so the set must outlive the copy.
PageView PageView::asOfFrame(int64_t lastFrame, const PageSet *trunksThen) const {
    PageView older = *this;
    older.lastFrame_ = lastFrame;
    older.trunksThen_ = trunksThen;
    return older;
}

// Compares pointers: true when this view gives the same bytes as the committed view, and always
// true without a frame limit.
bool PageView::showsCurrent(uint32_t number) const {
    return !lastFrame_ || page(number) == committedPage(number);
}

const unsigned char *PageView::committedPage(uint32_t number) const {
    if (wal_.pageSize == header_.pageSize) {
        const auto it = wal_.committed.find(number);
        if (it != wal_.committed.end()) return wal_.frames[it->second].bytes;
    }
    return filePage(number);
}

// Page numbers start at 1. Page 0 and pages not wholly inside the file give null. Example: page 3
// of 4096 bytes starts at 8192.
const unsigned char *PageView::filePage(uint32_t number) const {
    if (number == 0) return nullptr;
    const uint64_t start = uint64_t{number - 1} * header_.pageSize;
    if (start + header_.pageSize > fileLength_) return nullptr;
    return file_ + start;
}

const unsigned char *PageView::page(uint32_t number) const {
    if (!lastFrame_) return committedPage(number);
    if (wal_.pageSize == header_.pageSize) {
        const auto it = wal_.copies.find(number);
        if (it != wal_.copies.end()) {
            // The newest copy written by lastFrame.
            const std::vector<size_t> &copies = it->second;
            // copies holds frame indices in ascending order, so upper_bound finds the first frame
            // after lastFrame. Example: copies 2,5,9 with lastFrame 6 give frame 5, while
            // lastFrame 1 falls back to the file.
            const auto after = std::upper_bound(copies.begin(), copies.end(), *lastFrame_,
                                                [](int64_t last, size_t frame) { return last < static_cast<int64_t>(frame); });
            if (after != copies.begin()) return wal_.frames[*(after - 1)].bytes;
        }
    }
    return filePage(number);
}

// Gives the committed copy's offset: inside the WAL, with fromWal set, when a committed frame
// holds the page; otherwise in the database file.
int64_t PageView::offsetOf(uint32_t number, bool &fromWal) const {
    fromWal = false;
    if (wal_.pageSize == header_.pageSize) {
        const auto it = wal_.committed.find(number);
        if (it != wal_.committed.end()) {
            fromWal = true;
            return wal_.frames[it->second].offset;
        }
    }
    return int64_t{number - 1} * header_.pageSize;
}

// Fails on a null page, an unknown page type, or a cell pointer array that would run past the
// usable size. Leaves have 8-byte headers; interior pages have 12, with the right child at 8.
bool readBTreePage(const unsigned char *page, uint32_t pageNumber, uint32_t usableSize, BTreePage &out) {
    if (page == nullptr) return false;
    out.headerOffset = pageHeaderOffset(pageNumber);
    const unsigned char *h = page + out.headerOffset;
    out.type = h[0];
    if (out.type != kTableLeaf && out.type != kTableInterior && out.type != kIndexLeaf && out.type != kIndexInterior)
        return false;
    out.headerSize = (out.type == kTableLeaf || out.type == kIndexLeaf) ? 8 : 12;
    out.firstFreeblock = read16(h + 1);
    out.cellCount = read16(h + 3);
    out.contentStart = read16(h + 5);
    if (out.contentStart == 0) out.contentStart = 65536;
    out.rightChild = out.headerSize == 12 ? readBigEndian32(h + 8) : 0;
    return out.cellPointers() + 2 * size_t{out.cellCount} <= usableSize;
}

// Copies the local bytes, then each overflow page's bytes after its 4-byte next-page number, until
// payloadSize is reached. Example: usable 4096, local 1000 and payload 10000 take 4092, 4092, then
// 816 bytes. If the chain stops early, the result is shorter.
std::string assemblePayload(const PageView &view, const unsigned char *local, int64_t localSize,
                            uint32_t firstOverflow, int64_t payloadSize, const PageSet *inUse) {
    std::string payload(reinterpret_cast<const char *>(local), static_cast<size_t>(localSize));
    const uint32_t perPage = view.header().usableSize - 4;
    uint32_t page = firstOverflow;
    PageSet visited;  // a chain that loops is damaged: it ends where it meets itself
    // The chain stops at a repeated page, a missing page, a page in inUse whose current version
    // this view shows, or a page view.trunkThen reports.
    while (static_cast<int64_t>(payload.size()) < payloadSize && visited.insert(page).second) {
        const unsigned char *bytes = view.page(page);
        if (bytes == nullptr) break;
        // A page a live b-tree holds now was reused: what it holds is not
        // this record's.
        if ((inUse && inUse->count(page) && view.showsCurrent(page)) || view.trunkThen(page)) break;
        const int64_t take = std::min<int64_t>(perPage, payloadSize - static_cast<int64_t>(payload.size()));
        payload.append(reinterpret_cast<const char *>(bytes + 4), static_cast<size_t>(take));
        page = readBigEndian32(bytes);
    }
    return payload;
}

namespace {

void appendUtf8(std::string &out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A high surrogate followed by a low one is combined. Example: D83D DE00 gives 0x10000 + (0x3D <<
// 10) + 0x200 = 0x1F600. Any other surrogate, and a trailing odd byte, becomes U+FFFD.
std::string utf16AsUtf8(const unsigned char *bytes, size_t size, bool bigEndian) {
    std::string out;
    auto unit = [&](size_t i) -> uint32_t {
        return bigEndian ? (bytes[i] << 8) | bytes[i + 1] : bytes[i] | (bytes[i + 1] << 8);
    };
    size_t i = 0;
    while (i + 2 <= size) {
        const uint32_t u = unit(i);
        i += 2;
        if (u >= 0xD800 && u <= 0xDBFF && i + 2 <= size) {
            const uint32_t low = unit(i);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                i += 2;
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                continue;
            }
        }
        appendUtf8(out, u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
    }
    if (i < size) appendUtf8(out, 0xFFFD);
    return out;
}

}  // namespace

// Encoding 2 is UTF-16 little-endian and 3 is big-endian. Anything else goes to repairedUtf8.
std::string textAsUtf8(const unsigned char *bytes, size_t size, int textEncoding) {
    if (textEncoding == 2 || textEncoding == 3) return utf16AsUtf8(bytes, size, textEncoding == 3);
    return repairedUtf8(bytes, size);
}

CarvedValue decodeValue(int64_t type, const unsigned char *body, int textEncoding) {
    CarvedValue v;
    decodeValueInto(type, body, textEncoding, v);
    return v;
}

// body must hold the type's full content; decodeRecord checks this before calling.
void decodeValueInto(int64_t type, const unsigned char *body, int textEncoding, CarvedValue &v) {
    switch (type) {
    case 0: v.kind = CarvedValue::Kind::Null; return;
    case 8: case 9:
        v.kind = CarvedValue::Kind::Integer;
        v.integer = type - 8;
        return;
    case 7: {
        uint64_t bits = 0;
        // Type 7 is a big-endian IEEE double: its bits are rebuilt in order, then copied into
        // real.
        for (int i = 0; i < 8; ++i) bits = (bits << 8) | body[i];
        v.kind = CarvedValue::Kind::Real;
        std::memcpy(&v.real, &bits, sizeof v.real);
        return;
    }
    default: break;
    }
    if (type >= 1 && type <= 6) {
        const int64_t size = serialTypeSize(type);
        // Types 1 to 6 are big-endian two's complement. Starting from all ones when the first
        // byte's top bit is set keeps the value negative. Example: type 2 with 0x80 0x00 gives
        // -32768.
        uint64_t value = body[0] & 0x80 ? ~uint64_t{0} : 0;  // sign extension
        for (int64_t i = 0; i < size; ++i) value = (value << 8) | body[i];
        v.kind = CarvedValue::Kind::Integer;
        v.integer = static_cast<int64_t>(value);
        return;
    }
    const auto size = static_cast<size_t>(serialTypeSize(type));
    // Types 12 and up: even ones are blobs, and odd ones are text in the database encoding, turned
    // into UTF-8.
    if (type % 2 == 0) {
        v.kind = CarvedValue::Kind::Blob;
        v.bytes.assign(reinterpret_cast<const char *>(body), size);
    } else {
        v.kind = CarvedValue::Kind::Text;
        // Valid UTF-8 (nearly every text) is copied as it is.
        if (textEncoding != 2 && textEncoding != 3 && isValidUtf8(body, size))
            v.bytes.assign(reinterpret_cast<const char *>(body), size);
        else
            v.bytes = textAsUtf8(body, size, textEncoding);
    }
}

// The header-length varint must be readable, at least its own length and within available. A
// varint length of 0 marks a failed read. A false return from the type loop leaves the types read
// so far in serialTypes.
bool decodeRecord(const unsigned char *payload, size_t available, int textEncoding, DecodedRecord &out) {
    const unsigned char *end = payload + available;
    const Varint headerLength = readVarint(payload, end);
    if (headerLength.length == 0 || headerLength.value < headerLength.length ||
        static_cast<uint64_t>(headerLength.value) > available)
        return false;
    out.serialTypes.clear();
    out.values.clear();
    const unsigned char *type = payload + headerLength.length;
    const unsigned char *headerEnd = payload + headerLength.value;
    while (type < headerEnd) {
        const Varint t = readVarint(type, headerEnd);
        // One unreadable or unsized serial type rejects the whole record.
        if (t.length == 0 || serialTypeSize(t.value) < 0) return false;
        out.serialTypes.push_back(t.value);
        type += t.length;
    }
    uint64_t at = static_cast<uint64_t>(headerLength.value);
    for (int64_t t : out.serialTypes) {
        const auto size = static_cast<uint64_t>(serialTypeSize(t));
        // A value that runs past available gets a default CarvedValue, and at jumps to the end.
        // Every later value with content is then missing too, but zero-size ones such as NULL
        // still decode.
        if (at + size > available) {
            out.values.emplace_back();  // Missing: the payload was cut short
            at = available;
            continue;
        }
        out.values.push_back(decodeValue(t, payload + at, textEncoding));
        at += size;
    }
    return true;
}

namespace {

// No inUse set is passed, so overflow pages are not checked against live trees.
std::string payloadOf(const PageView &view, const LeafCellBytes &cell) {
    return assemblePayload(view, cell.local, cell.localSize, cell.overflow, cell.payloadSize);
}

void visitCells(const PageView &view, uint32_t number, const unsigned char *page, const BTreePage &header,
                const LeafCellVisitor &visit) {
    for (uint32_t i = 0; i < header.cellCount; ++i) {
        LeafCellBytes cell;
        // Cells that readLeafCellBytes rejects are skipped; every other cell is visited with its
        // rebuilt payload.
        if (readLeafCellBytes(page, view.header().usableSize, header, i, cell)) visit(number, cell.rowid, payloadOf(view, cell));
    }
}

// Walks a b-tree from root; onPage gets every page with its parsed header.
template <typename OnPage>
void walkTree(const PageView &view, uint32_t root, OnPage onPage) {
    // Depth-first with an explicit stack. seen keeps loops and shared pages from being visited
    // twice, and a page that does not parse is skipped along with everything under it.
    std::unordered_set<uint32_t> seen;
    std::vector<uint32_t> stack{root};
    const uint32_t usable = view.header().usableSize;
    while (!stack.empty()) {
        const uint32_t number = stack.back();
        stack.pop_back();
        if (!seen.insert(number).second) continue;
        const unsigned char *page = view.page(number);
        BTreePage header;
        if (!readBTreePage(page, number, usable, header)) continue;
        onPage(number, page, header);
        if (header.type != kTableInterior && header.type != kIndexInterior) continue;
        // The right child is pushed first and popped last, so pages are not visited in key order.
        stack.push_back(header.rightChild);
        for (uint32_t i = 0; i < header.cellCount; ++i) {
            // Each interior cell starts with its left child's page number, read only when those
            // four bytes fit in the usable size.
            const uint32_t cell = read16(page + header.cellPointers() + 2 * i);
            if (cell + 4 <= usable) stack.push_back(readBigEndian32(page + cell));
        }
    }
}

}  // namespace

// Only table leaves reach visit. leafPages, when given, receives their numbers in walk order.
void walkTableTree(const PageView &view, uint32_t root, const LeafCellVisitor &visit, std::vector<uint32_t> *leafPages) {
    walkTree(view, root, [&](uint32_t number, const unsigned char *page, const BTreePage &header) {
        if (header.type != kTableLeaf) return;
        if (leafPages) leafPages->push_back(number);
        visitCells(view, number, page, header, visit);
    });
}

void collectTreePages(const PageView &view, uint32_t root, std::vector<uint32_t> &pages) {
    walkTree(view, root, [&](uint32_t number, const unsigned char *, const BTreePage &) { pages.push_back(number); });
}

void collectOverflowPages(const PageView &view, uint32_t leaf, PageSet &pages) {
    const unsigned char *page = view.page(leaf);
    BTreePage header;
    if (!readBTreePage(page, leaf, view.header().usableSize, header) || header.type != kTableLeaf) return;
    const uint32_t usable = view.header().usableSize;
    const int64_t perPage = usable - 4;
    // A table-leaf payload up to usable - 35 bytes stays on the page (4061 for usable 4096), so
    // such cells are skipped after reading only their payload size.
    const int64_t maxLocal = int64_t{usable} - 35;  // a payload up to this size has no overflow page
    for (uint32_t i = 0; i < header.cellCount; ++i) {
        const uint32_t at = read16(page + header.cellPointers() + 2 * i);
        if (at < usable && readVarint(page + at, page + usable).value <= maxLocal) continue;
        LeafCellBytes cell;
        if (!readLeafCellBytes(page, usable, header, i, cell) || cell.overflow == 0) continue;
        int64_t remaining = cell.payloadSize - cell.localSize;
        uint32_t next = cell.overflow;
        // Each page counts for usable - 4 bytes. A page already in pages, from this chain or an
        // earlier one, ends the chain. A missing page is still added before the walk stops.
        while (remaining > 0 && pages.insert(next).second) {
            const unsigned char *bytes = view.page(next);
            if (bytes == nullptr) break;
            remaining -= perPage;
            next = readBigEndian32(bytes);
        }
    }
}

void visitLeafCells(const PageView &view, uint32_t leaf, const LeafCellVisitor &visit) {
    const unsigned char *page = view.page(leaf);
    BTreePage header;
    if (readBTreePage(page, leaf, view.header().usableSize, header) && header.type == kTableLeaf)
        visitCells(view, leaf, page, header, visit);
}

// Descends from root by rowid and scans the leaf it reaches. Any page that does not parse, or is
// not a table page, returns false.
bool findRow(const PageView &view, uint32_t root, int64_t rowid, std::string &payload) {
    uint32_t number = root;
    const uint32_t usable = view.header().usableSize;
    // Each step goes one level down; a damaged tree cannot be deeper than
    // its pages, and real ones are far shallower.
    for (int depth = 0; depth < 64; ++depth) {
        const unsigned char *page = view.page(number);
        BTreePage header;
        if (!readBTreePage(page, number, usable, header)) return false;
        if (header.type == kTableLeaf) {
            for (uint32_t i = 0; i < header.cellCount; ++i) {
                LeafCellBytes cell;
                if (readLeafCellBytes(page, usable, header, i, cell) && cell.rowid == rowid) {
                    payload = payloadOf(view, cell);
                    return true;
                }
            }
            return false;
        }
        if (header.type != kTableInterior) return false;
        // The first cell whose key is at least rowid names the child.
        uint32_t child = header.rightChild;
        // Example: with keys 10 and 20, rowid 15 takes the left child of key 20, and rowid 25
        // takes the right child. Cells whose key cannot be read are passed over.
        for (uint32_t i = 0; i < header.cellCount; ++i) {
            const uint32_t cell = read16(page + header.cellPointers() + 2 * i);
            if (cell + 4 >= usable) continue;
            const Varint key = readVarint(page + cell + 4, page + usable);
            if (key.length != 0 && key.value >= rowid) {
                child = readBigEndian32(page + cell);
                break;
            }
        }
        number = child;
    }
    return false;
}

// The trunk chain starts at offset 32 of page 1. Each trunk holds the next trunk at 0, a leaf
// count at 4 and leaf numbers from 8, and trunks are listed before their leaves.
std::vector<uint32_t> freelistPages(const PageView &view) {
    std::vector<uint32_t> pages;
    std::unordered_set<uint32_t> seen;
    const uint32_t usable = view.header().usableSize;
    // Page 1's header may be newer in the "-wal".
    const unsigned char *first = view.page(1);
    uint32_t trunk = first ? readBigEndian32(first + 32) : 0;
    while (trunk != 0 && seen.insert(trunk).second) {
        const unsigned char *page = view.page(trunk);
        if (page == nullptr) break;
        pages.push_back(trunk);
        // Capped to what fits in the usable area: (4096 - 8) / 4 = 1022 leaves for usable 4096.
        const uint32_t leaves = std::min<uint32_t>(readBigEndian32(page + 4), (usable - 8) / 4);
        for (uint32_t i = 0; i < leaves; ++i) {
            // Leaves that are 0, past pageCount or already seen are dropped. seen is shared with
            // the trunks, so a trunk already listed as a leaf ends the chain.
            const uint32_t leaf = readBigEndian32(page + 8 + 4 * i);
            if (leaf != 0 && leaf <= view.pageCount() && seen.insert(leaf).second) pages.push_back(leaf);
        }
        trunk = readBigEndian32(page);
    }
    return pages;
}

// Follows only the trunk chain; a repeated trunk or a missing page ends it.
PageSet freelistTrunks(const PageView &view) {
    PageSet trunks;
    const unsigned char *first = view.page(1);
    for (uint32_t trunk = first ? readBigEndian32(first + 32) : 0; trunk != 0 && trunks.insert(trunk).second;) {
        const unsigned char *page = view.page(trunk);
        if (page == nullptr) break;
        trunk = readBigEndian32(page);
    }
    return trunks;
}

}  // namespace rowcarve
