#ifndef TESTDISK_TESTS_HOSTILESECTORS_H
#define TESTDISK_TESTS_HOSTILESECTORS_H

// Free space made to waste a carver's time: the same format's header in
// every 512-byte sector, each followed by structure that chains on into
// the next sectors and never ends the file.

#include <string>
#include <vector>

#include "MediaSamples.h"

namespace testdisk_tests {

// Kinds: pdf gif mp4 jpg png flac flac-frames mpg zip zip-dd.
std::vector<std::string> hostileKinds();
// `bytes` (a multiple of 512) of the kind's hostile sectors.
Bytes hostileArea(const std::string& kind, size_t bytes);

}  // namespace testdisk_tests

#endif
