/*
 * Builds a CarveArea in which every unit the file system still allocates is marked used, so
 * carving covers only free space. For ext2/3/4, readExtLayout parses and checks the superblock.
 * Each group descriptor then leads to a block bitmap whose set bits are marked used; uninitialised
 * groups stay free and unreadable bitmaps are marked whole. For FAT32 the boot sector is checked,
 * units are sectors, and each cluster with a nonzero FAT entry is marked used. findFreeSpace tries
 * ext4, then FAT32, then falls back to the whole device in 4096-byte units.
 */
#include "FreeSpace.h"

#include <cstring>
#include <vector>

#include "Bytes.h"

namespace testdisk {

namespace {

// ext2/3/4 superblock fields (byte offsets in the 1024-byte superblock).
constexpr uint32_t kExtSuperOffset = 1024;
constexpr uint16_t kExtMagic = 0xEF53;
constexpr uint32_t kIncompatMetaBg = 0x10;
constexpr uint32_t kIncompat64Bit = 0x80;
constexpr uint32_t kRoCompatSparseSuper = 0x1;
constexpr uint16_t kGroupBlockUninit = 0x2;

// Divides out base while it divides evenly, so only a power of base, including 1, ends at 1. For
// example, 25 with base 5 goes 5 then 1 and is true, while 15 stops at 3 and is false; 0 stays 0
// and is false.
bool isPowerOf(uint64_t n, uint64_t base) {
    while (n > 1 && n % base == 0) n /= base;
    return n == 1;
}

struct ExtLayout {
    uint64_t blockSize;
    uint64_t blocksCount;
    uint64_t firstDataBlock;
    uint64_t blocksPerGroup;
    uint64_t groupCount;
    uint32_t descSize;
    bool metaBg;
    uint64_t firstMetaBg;
    bool sparseSuper;

    bool groupHasSuperblock(uint64_t group) const {
        // Without sparse_super every group keeps a superblock copy. With it, only groups 0 and 1
        // and powers of 3, 5 and 7 (such as 9, 25 and 49) keep one.
        if (!sparseSuper || group <= 1) return true;
        return isPowerOf(group, 3) || isPowerOf(group, 5) || isPowerOf(group, 7);
    }

    // Device offset of the descriptor of `group`.
    uint64_t descriptorOffset(uint64_t group) const {
        // Descriptors per block, for example 4096 / 64 = 64; a meta group is that many consecutive
        // groups.
        uint64_t perBlock = blockSize / descSize;
        uint64_t metaGroup = group / perBlock;
        if (!metaBg || metaGroup < firstMetaBg) {
            // The descriptor table follows the superblock's block. For example, with
            // firstDataBlock 0, 4096-byte blocks and 64-byte descriptors, group 70 is at 4096 +
            // 4480.
            return (firstDataBlock + 1) * blockSize + group * descSize;
        }
        // With meta_bg, each run of groups keeps its descriptor block in its
        // first group, after that group's superblock copy.
        uint64_t firstGroup = metaGroup * perBlock;
        // For example, group 130 with 64 per block and 32768 blocks per group sits in meta group
        // 2, whose first group is 128. Under sparse_super, 128 has no superblock, so the offset is
        // 128 × 32768 blocks plus 2 × 64 bytes.
        uint64_t block = firstDataBlock + firstGroup * blocksPerGroup + (groupHasSuperblock(firstGroup) ? 1 : 0);
        return block * blockSize + (group % perBlock) * descSize;
    }
};

bool readExtLayout(const BlockDevice& device, ExtLayout& out) {
    uint8_t sb[1024];
    if (device.readAt(kExtSuperOffset, sb, sizeof sb) != sizeof sb) return false;
    if (le16(sb + 56) != kExtMagic) return false;
    uint32_t logBlock = le32(sb + 24);
    // logBlock 6 gives 1024 << 6, which is 64 KiB.
    if (logBlock > 6) return false;  // 1 KiB to 64 KiB blocks
    uint32_t incompat = le32(sb + 96);
    uint32_t roCompat = le32(sb + 100);
    out.blockSize = uint64_t{1024} << logBlock;
    out.blocksCount = le32(sb + 4);
    out.descSize = 32;
    if (incompat & kIncompat64Bit) {
        // The 64-bit feature adds the high 32 bits of the block count. Its descriptor size must be
        // a power of two from 64 to 1024, so blockSize / descSize is exact and nonzero.
        out.blocksCount |= uint64_t{le32(sb + 0x150)} << 32;
        out.descSize = le16(sb + 254);
        if (out.descSize < 64 || out.descSize > 1024 || (out.descSize & (out.descSize - 1))) return false;
    }
    out.firstDataBlock = le32(sb + 20);
    out.blocksPerGroup = le32(sb + 32);
    // A group's bitmap is one block, so it covers at most blockSize × 8 blocks; zero would divide
    // by zero below.
    if (out.blocksPerGroup == 0 || out.blocksPerGroup > out.blockSize * 8) return false;
    // Keeps the subtraction below from wrapping and guarantees at least one group.
    if (out.blocksCount <= out.firstDataBlock) return false;
    // Ceiling division: 100000 blocks with firstDataBlock 0 and 32768 per group gives 4 groups,
    // the last holding 1696 blocks.
    out.groupCount = (out.blocksCount - out.firstDataBlock + out.blocksPerGroup - 1) / out.blocksPerGroup;
    out.metaBg = (incompat & kIncompatMetaBg) != 0;
    out.firstMetaBg = le32(sb + 260);
    out.sparseSuper = (roCompat & kRoCompatSparseSuper) != 0;
    // Rejects a file system that claims more blocks than the device holds, allowing one block
    // beyond its whole blocks.
    return out.blocksCount <= device.size() / out.blockSize + 1;
}

}  // namespace

std::unique_ptr<CarveArea> ext4FreeSpace(const BlockDevice& device) {
    ExtLayout fs{};
    if (!readExtLayout(device, fs)) return nullptr;
    // Units are file-system blocks, so a unit's index is its block number.
    auto area = std::make_unique<CarveArea>(device, static_cast<uint32_t>(fs.blockSize));
    // Blocks before the first group (the boot block of 1 KiB file systems)
    // and past the file system's end are not file data.
    area->markUsedRange(0, fs.firstDataBlock);
    area->markUsedRange(fs.blocksCount, area->unitCount());

    std::vector<uint8_t> desc(fs.descSize);
    std::vector<uint8_t> bitmap(fs.blockSize);
    for (uint64_t g = 0; g < fs.groupCount; ++g) {
        uint64_t first = fs.firstDataBlock + g * fs.blocksPerGroup;
        // The last group may be short, such as the 1696 blocks in the example above.
        uint64_t count = std::min(fs.blocksPerGroup, fs.blocksCount - first);
        if (device.readAt(fs.descriptorOffset(g), desc.data(), desc.size()) != desc.size()) return nullptr;
        uint16_t flags = le16(desc.data() + 0x12);
        // BLOCK_UNINIT leaves every block of the group free.
        if (flags & kGroupBlockUninit) continue;  // nothing allocated in this group yet
        uint64_t bitmapBlock = le32(desc.data());
        // Descriptors of 64 bytes or more carry the high half of the bitmap's block number.
        if (fs.descSize >= 64) bitmapBlock |= uint64_t{le32(desc.data() + 0x20)} << 32;
        if (bitmapBlock == 0 || bitmapBlock >= fs.blocksCount ||
            device.readAt(bitmapBlock * fs.blockSize, bitmap.data(), bitmap.size()) != bitmap.size()) {
            // An unreadable bitmap: leave the group alone rather than
            // restore files that may still exist.
            area->markUsedRange(first, count);
            continue;
        }
        for (uint64_t i = 0; i < count; ++i) {
            // On 64-bit boundaries, while a whole word remains, an all-zero word skips 64 free
            // blocks and an all-ones word marks 64 at once. Mixed words and the tail fall to
            // per-bit checks. Neither test depends on byte order.
            if ((i & 63) == 0 && i + 64 <= count) {
                uint64_t word;
                std::memcpy(&word, bitmap.data() + i / 8, 8);
                if (word == 0) {
                    // Together with the loop's ++i, this advances exactly 64 blocks.
                    i += 63;
                    continue;
                }
                if (word == ~uint64_t{0}) {
                    area->markUsedRange(first + i, 64);
                    i += 63;
                    continue;
                }
            }
            // Bit i % 8 of byte i / 8, least significant bit first; for example, block 10 is bit 2
            // of byte 1.
            if (bitmap[i / 8] & (1u << (i % 8))) area->markUsed(first + i);
        }
    }
    area->finish();
    return area;
}

std::unique_ptr<CarveArea> fat32FreeSpace(const BlockDevice& device) {
    uint8_t boot[512];
    if (device.readAt(0, boot, sizeof boot) != sizeof boot) return nullptr;
    if (boot[510] != 0x55 || boot[511] != 0xAA) return nullptr;
    // The file-system type label at offset 82 of a FAT32 boot sector.
    if (std::memcmp(boot + 82, "FAT32   ", 8) != 0) return nullptr;
    uint32_t bytesPerSector = le16(boot + 11);
    uint32_t sectorsPerCluster = boot[13];
    uint32_t reserved = le16(boot + 14);
    uint32_t fatCount = boot[16];
    // Uses the 16-bit sector count when nonzero, otherwise the 32-bit one.
    uint64_t totalSectors = le16(boot + 19) ? le16(boot + 19) : le32(boot + 32);
    uint64_t fatSectors = le32(boot + 36);
    if (bytesPerSector < 512 || bytesPerSector > 4096 || (bytesPerSector & (bytesPerSector - 1))) return nullptr;
    if (sectorsPerCluster == 0 || (sectorsPerCluster & (sectorsPerCluster - 1))) return nullptr;
    if (fatCount == 0 || fatSectors == 0 || reserved == 0) return nullptr;
    // The data area follows the reserved sectors and every FAT copy. For example, (32 + 2 × 1000)
    // × 512 = 1040384.
    uint64_t dataStart = (reserved + fatCount * fatSectors) * bytesPerSector;
    uint64_t clusterBytes = uint64_t{bytesPerSector} * sectorsPerCluster;
    // The stated size may exceed the device by less than one cluster.
    if (totalSectors * bytesPerSector > device.size() + clusterBytes || dataStart >= device.size()) return nullptr;
    uint64_t clusters = (totalSectors * bytesPerSector - dataStart) / clusterBytes;
    // The FAT needs an entry for each cluster plus two reserved entries. For example, 1000 sectors
    // of 512 bytes hold 128000 entries, allowing at most 127998 clusters.
    if (clusters > fatSectors * bytesPerSector / 4 - 2) return nullptr;

    // Units of one sector, so the data area's clusters line up whatever
    // the size of the area before them.
    auto area = std::make_unique<CarveArea>(device, bytesPerSector);
    uint64_t dataSector = dataStart / bytesPerSector;
    area->markUsedRange(0, dataSector);
    // The FAT is read in 1 MiB chunks of 262144 entries.
    std::vector<uint8_t> fat(1 << 20);
    uint64_t fatOffset = uint64_t{reserved} * bytesPerSector;
    for (uint64_t c = 0; c < clusters;) {
        // Entries 0 and 1 are reserved; cluster c is entry c + 2.
        uint64_t entry = c + 2;
        size_t want = static_cast<size_t>(std::min<uint64_t>(fat.size() / 4, clusters - c)) * 4;
        if (device.readAt(fatOffset + entry * 4, fat.data(), want) != want) return nullptr;
        for (size_t i = 0; i < want / 4; ++i, ++c) {
            // Only the low 28 bits are the entry. Any nonzero value, whether a chain link, an end
            // mark or a bad mark, counts as used.
            if (le32(fat.data() + i * 4) & 0x0FFFFFFF) {
                // Cluster c spans sectorsPerCluster sectors starting at dataSector + c ×
                // sectorsPerCluster.
                area->markUsedRange(dataSector + c * sectorsPerCluster, sectorsPerCluster);
            }
        }
    }
    // Sectors past the last whole cluster hold no file data.
    area->markUsedRange(dataSector + clusters * sectorsPerCluster, area->unitCount());
    area->finish();
    return area;
}

FreeSpace findFreeSpace(const BlockDevice& device) {
    // ext4 is tried before FAT32; a device matching neither is carved whole.
    if (auto area = ext4FreeSpace(device)) return {std::move(area), "ext4"};
    if (auto area = fat32FreeSpace(device)) return {std::move(area), "fat32"};
    return {std::make_unique<CarveArea>(device, 4096), "raw"};
}

}  // namespace testdisk
