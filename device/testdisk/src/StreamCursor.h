#ifndef TESTDISK_STREAMCURSOR_H
#define TESTDISK_STREAMCURSOR_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testdisk {

class CarveArea;

// Random access to one candidate file: offsets are relative to where its
// header was found and never reach past `limit` (the end of the carve
// area or the format's size cap). Reads go through one fixed window, so a
// walk over a multi-gigabyte video costs no more memory than a photo's.
class StreamCursor {
public:
    static constexpr size_t kWindow = 2u << 20;
    static constexpr size_t kMaxSpan = 1u << 20;  // largest at() request

    // Reads from any byte source: area, start offset in it, limit.
    StreamCursor(const CarveArea& area, uint64_t start, uint64_t limit);
    // Over bytes in memory (tests, fuzzing).
    StreamCursor(const uint8_t* data, size_t size);

    uint64_t limit() const { return limit_; }
    // `count` (<= kMaxSpan) bytes at `offset`, or nullptr when they reach
    // past the limit or cannot be read. Valid until the next call.
    const uint8_t* at(uint64_t offset, size_t count);
    // Offset of the first `pattern` at or after `from` that ends by `to`
    // (clamped to the limit), or kNotFound.
    uint64_t find(uint64_t from, uint64_t to, const void* pattern, size_t patternSize);
    static constexpr uint64_t kNotFound = ~uint64_t{0};

private:
    const CarveArea* area_ = nullptr;
    const uint8_t* memory_ = nullptr;
    uint64_t start_ = 0;
    uint64_t limit_ = 0;
    std::vector<uint8_t> window_;
    uint64_t windowOffset_ = 0;
    size_t windowSize_ = 0;
};

}  // namespace testdisk

#endif
