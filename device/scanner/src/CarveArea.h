#ifndef TESTDISK_CARVEAREA_H
#define TESTDISK_CARVEAREA_H

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testdisk {

// The storage being scanned: a block device or an image file, read with
// pread only (the scanner never writes to it).
class BlockDevice {
public:
    BlockDevice() = default;
    ~BlockDevice();
    BlockDevice(const BlockDevice&) = delete;
    BlockDevice& operator=(const BlockDevice&) = delete;

    // What open() returns for anything but a regular file or a block
    // device (a FIFO, a socket, a directory...).
    static constexpr int kNotADevice = ENOTBLK;

    // Returns 0, kNotADevice or the system error number.
    int open(const std::string& path);
    uint64_t size() const { return size_; }
    // Reads up to `count` bytes at `offset`; returns the bytes read (short
    // only at the end of the device or on a read error).
    size_t readAt(uint64_t offset, void* buffer, size_t count) const;

private:
    int fd_ = -1;
    uint64_t size_ = 0;
};

// The part of the device that is carved, seen as one continuous stream:
// the free blocks of the file system in device order (or the whole device
// when its file system is not understood). Memory: one bit per unit plus a
// running count per 4096 units, whatever the device size.
class CarveArea {
public:
    // Everything, in units of `unitSize` bytes.
    CarveArea(const BlockDevice& device, uint32_t unitSize);

    void markUsed(uint64_t unit);
    void markUsedRange(uint64_t firstUnit, uint64_t count);
    // Must be called after the last markUsed* and before any read.
    void finish();

    const BlockDevice& device() const { return device_; }
    uint32_t unitSize() const { return unitSize_; }
    uint64_t unitCount() const { return unitCount_; }
    bool isUsed(uint64_t unit) const { return (bits_[unit >> 6] >> (unit & 63)) & 1; }
    // Length of the stream in bytes.
    uint64_t size() const { return size_; }
    // Device offset of a stream offset (which must be below size()).
    uint64_t deviceOffset(uint64_t streamOffset) const;
    // Reads up to `count` stream bytes at `streamOffset`; returns the bytes
    // read (short only at the end of the stream or on a read error).
    size_t read(uint64_t streamOffset, void* buffer, size_t count) const;

private:
    static constexpr uint64_t kUnitsPerSpan = 4096;
    uint64_t nthFreeUnit(uint64_t n) const;
    uint64_t nextFreeUnit(uint64_t unit) const;
    uint64_t unitBytes(uint64_t unit) const;

    const BlockDevice& device_;
    uint32_t unitSize_;
    uint64_t unitCount_;
    std::vector<uint64_t> bits_;         // 1 = in use, not carved
    std::vector<uint64_t> freeBefore_;   // free units before each span
    uint64_t size_ = 0;
};

}  // namespace testdisk

#endif
