// Overflow page chains of a carved file.
#ifndef ROWCARVE_OVERFLOW_CHAINS_H
#define ROWCARVE_OVERFLOW_CHAINS_H

#include "FileImage.h"

#include <cstdint>
#include <limits>
#include <unordered_map>

namespace rowcarve {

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
