#include "OverflowChains.h"

#include "rowcarve/rowcarve.h"

#include "SerialTypes.h"

#include <cstring>
#include <vector>

namespace rowcarve {

OverflowChains::OverflowChains(const FileImage &file, int32_t pageSize) : file_(file), pageSize_(pageSize) {}

bool OverflowChains::pageInFile(uint32_t page) const {
    return page != 0 && file_.holds((int64_t{page} - 1) * pageSize_, pageSize_);
}

// Payload bytes a chain starting at page delivers before it meets a page
// outside the file; kUnbounded when it ends with page number 0 or loops.
int64_t OverflowChains::reachableBytes(uint32_t first) {
    if (!pageInFile(first)) return 0;
    // Follow the chain until a known page, a page outside the file, the end
    // mark, or a page already on this walk (a loop).
    constexpr int64_t kOnPath = -2;
    std::vector<uint32_t> path;
    uint32_t page = first;
    int64_t tail = 0;
    while (true) {
        if (!pageInFile(page)) { tail = 0; break; }
        auto [slot, added] = reach_.try_emplace(page, kOnPath);
        if (!added) {
            tail = slot->second == kOnPath ? kUnbounded : slot->second;
            break;
        }
        path.push_back(page);
        page = readBigEndian32(file_.bytes() + (int64_t{page} - 1) * pageSize_);
        if (page == 0) { tail = kUnbounded; break; }
    }
    const int64_t payload = pageSize_ - 4;
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        tail = tail == kUnbounded ? kUnbounded : tail + payload;
        reach_[*it] = tail;
    }
    return reach_[first];
}

bool OverflowChains::readable(uint32_t firstPage, int64_t wanted) {
    if (firstPage == 0 || wanted <= 0) return true;
    if (pageSize_ <= 4) return false;
    return reachableBytes(firstPage) >= wanted;
}

void OverflowChains::copyPrefix(uint32_t page, unsigned char *destination, int64_t size) const {
    const int64_t payload = pageSize_ - 4;
    int64_t copied = 0;
    while (copied < size && pageInFile(page)) {
        const unsigned char *start = file_.bytes() + (int64_t{page} - 1) * pageSize_;
        const int64_t take = size - copied < payload ? size - copied : payload;
        std::memcpy(destination + copied, start + 4, static_cast<size_t>(take));
        copied += take;
        page = readBigEndian32(start);
    }
}

}  // namespace rowcarve

using namespace rowcarve;

extern "C" {

bool getOverFlowPageData(const unsigned char *file, int64_t fileLength, uint32_t firstPage,
                         int32_t pageSize, unsigned char *destination, int64_t wanted) {
    if (firstPage == 0 || wanted <= 0) return true;
    // A page with no payload could never finish the chain.
    if (file == nullptr || destination == nullptr || pageSize <= 4) return false;
    const int64_t payload = pageSize - 4;
    int64_t copied = 0;
    uint32_t page = firstPage;
    while (true) {
        const int64_t start = (int64_t{page} - 1) * pageSize;
        if (page == 0 || start < 0 || start > fileLength || pageSize > fileLength - start) return false;
        std::memcpy(destination + copied, file + start + 4, static_cast<size_t>(payload));
        copied += payload;
        page = readBigEndian32(file + start);
        if (page == 0 || copied >= wanted) return true;
    }
}

}  // extern "C"
