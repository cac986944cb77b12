#ifndef TESTDISK_CARVER_H
#define TESTDISK_CARVER_H

#include <cstdint>
#include <string>
#include <unordered_set>

#include "CarveArea.h"

namespace testdisk {

// What a scan tells its owner, from the scanning thread.
class ScanEvents {
public:
    virtual ~ScanEvents() = default;
    virtual void onProgress(uint64_t done, uint64_t total) = 0;
    virtual void onFile(const std::string& path) = 0;
    virtual void onError(int code) = 0;
    // Asked between reads: blocks while the scan is paused, returns false
    // when it must stop.
    virtual bool proceed() = 0;
};

struct ScanOptions {
    std::string devicePath;
    std::string restoreDir;   // host path; created when missing
    unsigned ioPauseMs = 0;   // rest after each read (keeps a phone responsive)
};

// Opens the device, finds its unallocated space, carves it and restores
// every file found into the restore folder. Failures that end the scan
// (device or folder unusable) are reported through onError with the system
// error number. Returns the number of files restored.
uint64_t runScan(const ScanOptions& options, ScanEvents& events);

// The scan loop over an area already found (tests use it directly).
class Carver {
public:
    Carver(const CarveArea& area, std::string restoreDir, ScanEvents& events, unsigned ioPauseMs = 0);
    uint64_t run();

private:
    // Tries every format at stream offset `at`; returns the size carved
    // (0 when nothing was).
    uint64_t tryCarve(uint64_t at, const uint8_t* head);
    bool restore(uint64_t at, uint64_t size, const char* extension);

    const CarveArea& area_;
    std::string restoreDir_;
    ScanEvents& events_;
    unsigned ioPauseMs_;
    uint64_t restored_ = 0;
    int writeFailure_ = 0;  // errno of a failed write into the restore folder
    bool readFailureReported_ = false;
    // Size and content hash of each restored file: the same bytes found
    // twice are restored once.
    std::unordered_set<uint64_t> seen_;
};

}  // namespace testdisk

#endif
