/*
 * Opens the scanned storage read-only and presents its free units as one continuous byte stream.
 * BlockDevice takes the size from an ioctl for block devices or from st_size for regular files,
 * and reads with pread. CarveArea keeps one bit per unit, set for used units. Callers mark the
 * used units and then call finish, which builds a running count of free units per 4096-unit span
 * and the stream length. Reads map a stream offset to its unit through those counts, then read
 * runs of adjacent free units in one device read each.
 */
#include "CarveArea.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testdisk {

BlockDevice::~BlockDevice() {
    if (fd_ >= 0) ::close(fd_);
}

int BlockDevice::open(const std::string& path) {
    // Non-blocking until the type is known: opening a FIFO for reading
    // would otherwise wait for a writer that never comes.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // On failure the errno is returned and fd_ and size_ keep their earlier values.
    if (fd < 0) return errno;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        int e = errno;
        ::close(fd);
        return e;
    }
    // FIFOs, sockets, directories and character devices are refused here, before the non-blocking
    // flag is dropped.
    if (!S_ISBLK(st.st_mode) && !S_ISREG(st.st_mode)) {
        ::close(fd);
        return kNotADevice;
    }
    int flags = fcntl(fd, F_GETFL);
    // Restores blocking mode for the reads that follow.
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        int e = errno;
        ::close(fd);
        return e;
    }
    uint64_t size = 0;
    if (S_ISBLK(st.st_mode)) {
        if (ioctl(fd, BLKGETSIZE64, &size) != 0) {
            int e = errno;
            ::close(fd);
            return e;
        }
    } else {
        size = static_cast<uint64_t>(st.st_size);
    }
    // Only a readahead hint; its result is ignored because reads work without it.
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    // fd_ and size_ are set only after every step has succeeded.
    fd_ = fd;
    size_ = size;
    return 0;
}

size_t BlockDevice::readAt(uint64_t offset, void* buffer, size_t count) const {
    if (offset >= size_) return 0;
    // Clamps to the device end: at offset size_ - 10, a request for 100 bytes reads 10.
    count = static_cast<size_t>(std::min<uint64_t>(count, size_ - offset));
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::pread(fd_, static_cast<char*>(buffer) + done, count - done,
                            static_cast<off_t>(offset + done));
        // EINTR retries the same pread; end of file (0) or any other error stops the loop and
        // returns the bytes read so far.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

// Rounds the unit count up so a partial last unit is included: 10000 bytes at 4096 per unit gives
// 3 units in one 64-bit word. With nothing marked, finish makes the whole device the stream.
CarveArea::CarveArea(const BlockDevice& device, uint32_t unitSize)
    : device_(device), unitSize_(unitSize),
      unitCount_((device.size() + unitSize - 1) / unitSize),
      bits_((unitCount_ + 63) / 64, 0) {
    finish();
}

void CarveArea::markUsed(uint64_t unit) {
    // Units at or past unitCount_ are ignored.
    if (unit < unitCount_) bits_[unit >> 6] |= uint64_t{1} << (unit & 63);
}

void CarveArea::markUsedRange(uint64_t firstUnit, uint64_t count) {
    uint64_t end = std::min(unitCount_, firstUnit + count);
    for (uint64_t u = firstUnit; u < end; ++u) {
        // At a word boundary with 64 units still in range, the whole word is filled at once; u +=
        // 63 plus the loop's ++u lands on the next word.
        if ((u & 63) == 0 && u + 64 <= end) {
            bits_[u >> 6] = ~uint64_t{0};
            u += 63;
        } else {
            markUsed(u);
        }
    }
}

uint64_t CarveArea::unitBytes(uint64_t unit) const {
    uint64_t start = unit * unitSize_;
    // Only the last unit can be short: with 10000 bytes and 4096-byte units, unit 2 holds 1808
    // bytes.
    return std::min<uint64_t>(unitSize_, device_.size() - start);
}

void CarveArea::finish() {
    // Units past the device's end count as used.
    if (unitCount_ & 63) bits_.back() |= ~uint64_t{0} << (unitCount_ & 63);
    // freeBefore_[s] holds the free units in all spans before s; the extra last entry holds the
    // total, which nthFreeUnit's upper_bound relies on.
    uint64_t spans = (unitCount_ + kUnitsPerSpan - 1) / kUnitsPerSpan;
    freeBefore_.assign(spans + 1, 0);
    uint64_t freeUnits = 0;
    for (uint64_t s = 0; s < spans; ++s) {
        freeBefore_[s] = freeUnits;
        uint64_t firstWord = s * (kUnitsPerSpan / 64);
        uint64_t lastWord = std::min<uint64_t>(bits_.size(), firstWord + kUnitsPerSpan / 64);
        for (uint64_t w = firstWord; w < lastWord; ++w) {
            uint64_t word = bits_[w];
            freeUnits += 64 - static_cast<uint64_t>(__builtin_popcountll(word));
        }
    }
    freeBefore_[spans] = freeUnits;
    size_ = freeUnits * unitSize_;
    // Only the device's last unit can be short.
    if (unitCount_ > 0 && !isUsed(unitCount_ - 1)) size_ -= unitSize_ - unitBytes(unitCount_ - 1);
}

uint64_t CarveArea::nextFreeUnit(uint64_t unit) const {
    while (unit < unitCount_) {
        uint64_t word = bits_[unit >> 6] >> (unit & 63);
        // The shift brings the unit's bit to bit 0. The word equals shifted all-ones only when
        // every remaining unit of this word is used; otherwise the lowest zero bit is the next
        // free unit.
        if (word != ~uint64_t{0} >> (unit & 63)) return unit + static_cast<uint64_t>(__builtin_ctzll(~word));
        // Moves to the first unit of the next word.
        unit = (unit | 63) + 1;
    }
    return unitCount_;
}

uint64_t CarveArea::nthFreeUnit(uint64_t n) const {
    // The span holding the n-th free unit, then the word, then the bit.
    auto it = std::upper_bound(freeBefore_.begin(), freeBefore_.end(), n);
    // upper_bound finds the first span whose preceding count exceeds n (counted from 0), so the
    // span before it holds the n-th free unit.
    uint64_t span = static_cast<uint64_t>(it - freeBefore_.begin()) - 1;
    uint64_t remaining = n - freeBefore_[span];
    uint64_t w = span * (kUnitsPerSpan / 64);
    for (;; ++w) {
        uint64_t freeBits = ~bits_[w];
        uint64_t count = static_cast<uint64_t>(__builtin_popcountll(freeBits));
        if (remaining < count) {
            for (;;) {
                int bit = __builtin_ctzll(freeBits);
                if (remaining == 0) return w * 64 + static_cast<uint64_t>(bit);
                // Clears the lowest set bit, stepping to the next free unit in this word.
                freeBits &= freeBits - 1;
                --remaining;
            }
        }
        remaining -= count;
    }
}

uint64_t CarveArea::deviceOffset(uint64_t streamOffset) const {
    uint64_t unit = nthFreeUnit(streamOffset / unitSize_);
    // With 4096-byte units and free units 3 and 7, stream offset 5000 is in free unit 1, which is
    // unit 7, giving device offset 7 * 4096 + 904 = 29576.
    return unit * unitSize_ + streamOffset % unitSize_;
}

size_t CarveArea::read(uint64_t streamOffset, void* buffer, size_t count) const {
    if (streamOffset >= size_) return 0;
    count = static_cast<size_t>(std::min<uint64_t>(count, size_ - streamOffset));
    char* out = static_cast<char*>(buffer);
    size_t done = 0;
    uint64_t unit = nthFreeUnit(streamOffset / unitSize_);
    uint64_t within = streamOffset % unitSize_;
    while (done < count) {
        // Gather the run of free units that follows, to read it at once.
        uint64_t runEnd = unit + 1;
        uint64_t runBytes = unitBytes(unit) - within;
        // Extends the run while bytes are still wanted and the next unit is free, so contiguous
        // free units cost a single pread.
        while (runBytes < count - done && runEnd < unitCount_ && !isUsed(runEnd)) {
            runBytes += unitBytes(runEnd);
            ++runEnd;
        }
        size_t want = static_cast<size_t>(std::min<uint64_t>(runBytes, count - done));
        size_t got = device_.readAt(unit * unitSize_ + within, out + done, want);
        done += got;
        // A short device read ends the stream read and returns the bytes got so far.
        if (got < want) break;
        within = 0;
        unit = runEnd;
        // Skips the used units that follow the run.
        unit = nextFreeUnit(unit);
        if (unit >= unitCount_) break;
    }
    return done;
}

}  // namespace testdisk
