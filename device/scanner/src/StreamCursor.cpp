#include "StreamCursor.h"

#include <algorithm>
#include <cstring>

#include "CarveArea.h"
#include "KeyedRecords.h"

namespace testdisk {

StreamCursor::StreamCursor(const CarveArea& area, uint64_t start, uint64_t limit, const uint8_t* preloaded,
                           size_t preloadedSize)
    : area_(&area), start_(start), limit_(limit), preloaded_(preloaded),
      preloadedSize_(static_cast<size_t>(std::min<uint64_t>(preloadedSize, limit))) {}

StreamCursor::StreamCursor(const uint8_t* data, size_t size) : memory_(data), limit_(size) {}

const uint8_t* StreamCursor::at(uint64_t offset, size_t count) {
    if (count > kMaxSpan || offset > limit_ || count > limit_ - offset) return nullptr;
    if (memory_) return memory_ + offset;
    // The scan's own read buffer serves most walks without a read.
    if (offset + count <= preloadedSize_) return preloaded_ + offset;
    if (offset >= windowOffset_ && offset + count <= windowOffset_ + windowSize_) {
        return window_.data() + (offset - windowOffset_);
    }
    if (observer_ && !observer_->onRead()) {
        windowSize_ = 0;
        return nullptr;
    }
    // Reads grow while a walk moves on through the data and start small
    // again after a jump: a walk that hops from atom to atom far apart
    // reads a little at each, not a whole window.
    bool movingOn = windowSize_ > 0 && offset >= windowOffset_ && offset <= windowOffset_ + windowSize_ + readSize_;
    readSize_ = movingOn ? std::min(kWindow, readSize_ * 2) : kFirstRead;
    // Start the window a little before the request: walkers sometimes
    // step back a few bytes.
    uint64_t from = offset >= 4096 ? (offset - 4096) & ~uint64_t{511} : 0;
    size_t need = static_cast<size_t>(offset - from) + count;
    size_t want = static_cast<size_t>(std::min<uint64_t>(std::max(readSize_, need), limit_ - from));
    if (window_.size() < want) window_.resize(want);
    windowOffset_ = from;
    windowSize_ = area_->read(start_ + from, window_.data(), want);
    if (offset + count > windowOffset_ + windowSize_) {
        windowSize_ = 0;
        return nullptr;
    }
    return window_.data() + (offset - windowOffset_);
}

uint64_t StreamCursor::find(uint64_t from, uint64_t to, const void* pattern, size_t patternSize) {
    to = std::min(to, limit_);
    const size_t step = kMaxSpan;
    while (from + patternSize <= to) {
        size_t span = static_cast<size_t>(std::min<uint64_t>(step, to - from));
        const uint8_t* p = at(from, span);
        if (!p) return kNotFound;
        const void* hit = memmem(p, span, pattern, patternSize);
        if (hit) return from + static_cast<uint64_t>(static_cast<const uint8_t*>(hit) - p);
        if (span < patternSize) return kNotFound;
        from += span - patternSize + 1;
    }
    return kNotFound;
}

uint64_t StreamCursor::findRecordAlone(uint64_t from, uint64_t to, const RecordKind& kind, uint64_t key) {
    for (;;) {
        uint64_t hit = find(from, to, kind.signature, 4);
        if (hit == kNotFound) return kNotFound;
        uint64_t found = 0;
        const uint8_t* record = at(hit, kind.recordSize);
        if (record && kind.keyOf(start_ + hit, record, found) && found == key) return hit;
        from = hit + 1;
    }
}

bool StreamCursor::fileRecords(KeyedRecords& records, uint64_t to, const RecordKind& kind) {
    constexpr size_t kChunk = 1u << 20;
    std::vector<uint8_t> chunk;
    while (records.searchedTo < to) {
        if (observer_ && !observer_->onRead()) return false;
        uint64_t at = records.searchedTo;
        size_t span = static_cast<size_t>(std::min<uint64_t>(kChunk, to - at));
        // Records that begin in the span are read whole (when the area has them).
        chunk.resize(span + kind.recordSize - 1);
        size_t got = area_->read(at, chunk.data(), chunk.size());
        for (size_t i = 0; i + 4 <= got && i < span;) {
            const void* hit = memmem(chunk.data() + i, std::min(got, span + 3) - i, kind.signature, 4);
            if (!hit) break;
            i = static_cast<size_t>(static_cast<const uint8_t*>(hit) - chunk.data());
            uint64_t key = 0;
            if (i + kind.recordSize <= got && kind.keyOf(at + i, chunk.data() + i, key)) records.add(key, at + i);
            ++i;
        }
        records.searchedTo = at + span;
        if (got < std::min(chunk.size(), static_cast<size_t>(area_->size() - at))) return false;  // unreadable
    }
    return true;
}

uint64_t StreamCursor::findRecord(uint64_t from, uint64_t to, const RecordKind& kind, uint64_t key) {
    to = std::min(to, limit_);
    KeyedRecords* records = observer_ ? observer_->sharedRecords() : nullptr;
    if (!records || memory_ || from + 4 > to) return findRecordAlone(from, to, kind, key);
    uint64_t areaFrom = start_ + from;
    uint64_t areaTo = start_ + to;
    if (areaFrom < records->searchedFrom || areaFrom > records->searchedTo) records->restart(areaFrom);
    if (records->count > 2 * records->countAfterPrune + 1024) records->forgetKeysBelow(start_);
    // A signature must end by `to`: what begins up to 3 bytes before it.
    if (records->count > KeyedRecords::kMaxRecords || !fileRecords(*records, areaTo - 3, kind)) {
        records->restart(areaFrom);  // a flood of records, or a read error: search alone
        return findRecordAlone(from, to, kind, key);
    }
    auto it = records->byKey.find(key);
    if (it == records->byKey.end()) return kNotFound;
    for (uint64_t offset : it->second) {
        if (offset >= areaFrom && offset + 4 <= areaTo) return offset - start_;
    }
    return kNotFound;
}

}  // namespace testdisk
