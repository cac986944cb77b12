// Every format walker on arbitrary bytes: it must return, and a size it
// gives must lie within the bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Formats.h"

using namespace testdisk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> head(kHeadBytes, 0);
    std::memcpy(head.data(), data, size < kHeadBytes ? size : kHeadBytes);
    size_t count = 0;
    const FileFormat* formats = fileFormats(&count);
    for (size_t i = 0; i < count; ++i) {
        // Walk even without a signature match: the walkers must not trust it.
        StreamCursor cursor(data, size);
        Carve carve;
        if (formats[i].walk(cursor, carve) && carve.size > size) std::abort();
        (void)formats[i].matches(head.data());
    }
    (void)startsKnownFile(head.data());
    return 0;
}
