#ifndef TESTDISK_FREESPACE_H
#define TESTDISK_FREESPACE_H

#include <memory>
#include <string>

#include "CarveArea.h"

namespace testdisk {

struct FreeSpace {
    std::unique_ptr<CarveArea> area;
    // "ext4" or "fat32" when only unallocated space is carved, "raw" when
    // the whole device is (no file system understood).
    std::string fileSystem;
};

// The area to carve: the unallocated blocks of an ext2/3/4 or FAT32 file
// system (so files that still exist are not restored a second time), or
// the whole device.
FreeSpace findFreeSpace(const BlockDevice& device);

// The parts, exposed for tests: each returns nullptr when the device does
// not hold that file system or its allocation tables cannot be trusted.
std::unique_ptr<CarveArea> ext4FreeSpace(const BlockDevice& device);
std::unique_ptr<CarveArea> fat32FreeSpace(const BlockDevice& device);

}  // namespace testdisk

#endif
