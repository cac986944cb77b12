#ifndef TESTDISK_STREAMCURSOR_H
#define TESTDISK_STREAMCURSOR_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testdisk {

class CarveArea;
struct KeyedRecords;

// Follows a walk over the carve area as it goes (the carver gives one).
class WalkObserver {
public:
    virtual ~WalkObserver() = default;
    // False when the walk must give up at this step: the scan is stopping,
    // or a failed walk already went on from this area offset in this state
    // with at least this `progress` (see StreamCursor::step).
    virtual bool onStep(uint64_t areaOffset, uint64_t state, uint64_t progress) = 0;
    // False when the scan is stopping (asked before each read of the area).
    virtual bool onRead() = 0;
    // The walk failed, but a walk from area offset `start` might not have.
    virtual void onFailureSparing(uint64_t start) = 0;
    // The walk failed for reasons of its own start: it proves nothing.
    virtual void onFailureOwnOnly() = 0;
    // The records this format's walks share (nullptr: search alone).
    virtual KeyedRecords* sharedRecords() = 0;
};

// Random access to one candidate file: offsets are relative to where its
// header was found and never reach past `limit` (the end of the carve
// area or the format's size cap). Reads go through one window of at most
// kWindow bytes, so a walk over a multi-gigabyte video costs no more
// memory than a photo's.
class StreamCursor {
public:
    static constexpr size_t kWindow = 2u << 20;
    static constexpr size_t kMaxSpan = 1u << 20;  // largest at() request
    static constexpr size_t kFirstRead = 16u << 10;

    // Reads from any byte source: area, start offset in it, limit; the
    // first `preloadedSize` bytes may already be in memory at `preloaded`.
    StreamCursor(const CarveArea& area, uint64_t start, uint64_t limit, const uint8_t* preloaded = nullptr,
                 size_t preloadedSize = 0);
    // Over bytes in memory (tests, fuzzing).
    StreamCursor(const uint8_t* data, size_t size);

    uint64_t limit() const { return limit_; }
    // Where the candidate starts in the area (0 over memory).
    uint64_t start() const { return start_; }
    void observe(WalkObserver* observer) { observer_ = observer; }
    // Walkers call this at each step of their chain, with a state that
    // holds everything the rest of the walk depends on besides the bytes
    // and the limit; false means give up (the walk fails). `progress` is
    // for a walk that needs enough of something by its end (FLAC samples):
    // a failed walk's step proves failure only for walks with no more.
    bool step(uint64_t offset, uint64_t state, uint64_t progress = 0) {
        return !observer_ || observer_->onStep(start_ + offset, state, progress);
    }
    // What a failing walker says of its failure's reach (see WalkObserver);
    // `areaStart` is an area offset.
    void failureSpares(uint64_t areaStart) {
        if (observer_) observer_->onFailureSparing(areaStart);
    }
    void failureIsOwn() {
        if (observer_) observer_->onFailureOwnOnly();
    }
    // `count` (<= kMaxSpan) bytes at `offset`, or nullptr when they reach
    // past the limit or cannot be read. Valid until the next call.
    const uint8_t* at(uint64_t offset, size_t count);
    // Offset of the first `pattern` at or after `from` that ends by `to`
    // (clamped to the limit), or kNotFound.
    uint64_t find(uint64_t from, uint64_t to, const void* pattern, size_t patternSize);
    static constexpr uint64_t kNotFound = ~uint64_t{0};

    // A record of `recordSize` bytes that begins with the 4-byte
    // `signature`; `keyOf` files it under a key (false: under none) given
    // its area offset (its offset here, over memory).
    struct RecordKind {
        const char* signature;
        size_t recordSize;
        bool (*keyOf)(uint64_t areaOffset, const uint8_t* record, uint64_t& key);
    };
    // Offset of the first such record at or after `from` whose signature
    // ends by `to` (clamped to the limit) and whose key is `key`, or
    // kNotFound.
    uint64_t findRecord(uint64_t from, uint64_t to, const RecordKind& kind, uint64_t key);

private:
    uint64_t findRecordAlone(uint64_t from, uint64_t to, const RecordKind& kind, uint64_t key);
    // Files the records of [records.searchedTo, to) of the area.
    bool fileRecords(KeyedRecords& records, uint64_t to, const RecordKind& kind);

    const CarveArea* area_ = nullptr;
    WalkObserver* observer_ = nullptr;
    const uint8_t* memory_ = nullptr;
    uint64_t start_ = 0;
    uint64_t limit_ = 0;
    const uint8_t* preloaded_ = nullptr;
    size_t preloadedSize_ = 0;
    std::vector<uint8_t> window_;
    uint64_t windowOffset_ = 0;
    size_t windowSize_ = 0;
    size_t readSize_ = kFirstRead;
};

}  // namespace testdisk

#endif
