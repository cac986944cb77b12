#ifndef TESTDISK_CARVER_H
#define TESTDISK_CARVER_H

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "CarveArea.h"
#include "KeyedRecords.h"
#include "StreamCursor.h"
#include "WalkMemo.h"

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
    // Asked often while a file is being followed (never blocks): true once
    // the scan must stop, so a long walk ends at once.
    virtual bool stopping() { return false; }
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
// Every sector is a candidate; what the failed walks of each format proved
// is kept, so the scan stays linear in the area's size whatever it holds.
class Carver : private WalkObserver {
public:
    Carver(const CarveArea& area, std::string restoreDir, ScanEvents& events, unsigned ioPauseMs = 0);
    uint64_t run();

private:
    // Tries every format at stream offset `at`, whose first `available`
    // bytes are at `head`; returns the size carved (0 when nothing was).
    uint64_t tryCarve(uint64_t at, const uint8_t* head, size_t available);
    bool restore(uint64_t at, uint64_t size, const char* extension);
    bool onStep(uint64_t areaOffset, uint64_t state, uint64_t progress) override;
    bool onRead() override;
    void onFailureSparing(uint64_t start) override { walking_->failsExceptFrom(start); }
    void onFailureOwnOnly() override { walking_->provesNothing(); }
    KeyedRecords* sharedRecords() override { return &records_[walkingFormat_]; }
    bool stopped();

    const CarveArea& area_;
    std::string restoreDir_;
    ScanEvents& events_;
    unsigned ioPauseMs_;
    uint64_t restored_ = 0;
    int writeFailure_ = 0;  // errno of a failed write into the restore folder
    bool readFailureReported_ = false;
    bool stopped_ = false;
    uint32_t stepsSinceStopCheck_ = 0;
    std::vector<WalkMemo> memos_;  // one per format
    std::vector<KeyedRecords> records_;  // one per format
    WalkMemo* walking_ = nullptr;  // the memo of the walk under way
    size_t walkingFormat_ = 0;
    // Size and content hash of each restored file: the same bytes found
    // twice are restored once.
    std::unordered_set<uint64_t> seen_;
};

}  // namespace testdisk

#endif
