// The ext4 and FAT32 allocation readers on arbitrary images: they must
// return, and reading the whole area they give must stay in bounds.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FreeSpace.h"

using namespace testdisk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int fd = memfd_create("image", 0);
    if (fd < 0) return 0;
    if (write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    BlockDevice device;
    if (device.open("/proc/self/fd/" + std::to_string(fd)) == 0) {
        FreeSpace space = findFreeSpace(device);
        if (space.area->size() > device.size()) std::abort();
        std::vector<uint8_t> buffer(4096);
        for (uint64_t off = 0; off < space.area->size(); off += buffer.size()) {
            space.area->read(off, buffer.data(), buffer.size());
            if (space.area->deviceOffset(off) >= device.size()) std::abort();
        }
    }
    close(fd);
    return 0;
}
