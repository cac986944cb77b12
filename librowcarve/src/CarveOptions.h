// How a carve runs. The exported entry points use the defaults; tests and
// tools pass their own to the option-taking entry points of Carvers.h.
#ifndef ROWCARVE_CARVE_OPTIONS_H
#define ROWCARVE_CARVE_OPTIONS_H

#include <cstdint>

namespace rowcarve {

struct CarveOptions {
    // Files below twice this size are carved (and read) in one part. The
    // fuzz build makes it small, so the parts and their joining are
    // exercised.
#ifdef ROWCARVE_FUZZ_RECORD_CAPACITY
    int64_t minPartBytes = 256;
#else
    int64_t minPartBytes = int64_t{8} << 20;
#endif
    // At most this many parts; 0: one per processor, up to eight.
    int maxParts = 0;
    // Decode every offset: no skipping of offsets without an anchor and no
    // eight-at-a-time tails (to show that those change no result).
    bool everyOffset = false;
};

}  // namespace rowcarve

#endif
