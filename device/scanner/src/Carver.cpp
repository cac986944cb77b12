/*
 * Drives the carving scan. runScan opens the device, creates the restore folder, finds the free
 * area and hands it to a Carver. Carver::run reads the area in 4 MiB chunks and tries every file
 * format at each 512-byte sector. A successful walk is copied out to a numbered file, and the scan
 * resumes at the first sector after it. While a format walks, Carver acts as its observer: it
 * checks for a stop request and consults that format's WalkMemo, which can end a walk already
 * known to fail.
 */
#include "Carver.h"

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Formats.h"
#include "FreeSpace.h"
#include "StreamCursor.h"

namespace testdisk {

namespace {

constexpr size_t kReadSize = 4u << 20;
constexpr uint64_t kSector = 512;
// After a read returns nothing, the scan moves on by this much.
constexpr uint64_t kSkipOnReadError = 1u << 20;
constexpr auto kProgressInterval = std::chrono::milliseconds(100);
constexpr uint32_t kStepsPerStopCheck = 4096;

// mkdir -p; returns 0 or the system error number.
int makeDirectories(const std::string& path) {
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        // find starts one past pos, so a leading '/' is not taken as the first separator. Each
        // prefix up to a slash is created in turn, then the full path once find returns npos.
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (partial.empty()) continue;
        // Existing levels give EEXIST and are passed over; the final stat still checks that the
        // path is a directory and not a file.
        if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return errno;
    }
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

uint64_t fnv1a(uint64_t hash, const uint8_t* p, size_t n) {
    // One FNV-1a step per byte: xor in the byte, then multiply by the 64-bit FNV prime.
    for (size_t i = 0; i < n; ++i) hash = (hash ^ p[i]) * 0x100000001b3ULL;
    return hash;
}

}  // namespace

Carver::Carver(const CarveArea& area, std::string restoreDir, ScanEvents& events, unsigned ioPauseMs)
    : area_(area), restoreDir_(std::move(restoreDir)), events_(events), ioPauseMs_(ioPauseMs) {
    // Guarantees a trailing slash so file names can be appended directly.
    if (restoreDir_.empty() || restoreDir_.back() != '/') restoreDir_ += '/';
    size_t count = 0;
    // Only the format count is needed here, to size one memo and one record set per format.
    fileFormats(&count);
    memos_.resize(count);
    records_.resize(count);
}

bool Carver::stopped() {
    if (!stopped_ && events_.stopping()) stopped_ = true;
    return stopped_;
}

bool Carver::onStep(uint64_t areaOffset, uint64_t state, uint64_t progress) {
    // The stop flag is behind a lock: look at it now and then.
    if (++stepsSinceStopCheck_ >= kStepsPerStopCheck) {
        stepsSinceStopCheck_ = 0;
        if (stopped()) return false;
    }
    // The walk goes on unless this format's memo already proves it fails from this offset, state
    // and progress.
    return !walking_->provenToFail(areaOffset, state, progress);
}

// Checked on each cursor read as well, so a stop request ends a walk that is reading.
bool Carver::onRead() { return !stopped(); }

uint64_t Carver::tryCarve(uint64_t at, const uint8_t* head, size_t available) {
    size_t count = 0;
    const FileFormat* formats = fileFormats(&count);
    for (size_t i = 0; i < count; ++i) {
        const FileFormat& f = formats[i];
        if (!f.matches(head)) continue;
        // The walk is limited to the format's maxSize or what remains of the area; the last
        // beginWalk argument tells the memo when the area end clips this walk.
        uint64_t room = area_.size() - at;
        StreamCursor cursor(area_, at, std::min(f.maxSize, room), head, available);
        cursor.observe(this);
        walking_ = &memos_[i];
        walkingFormat_ = i;
        walking_->beginWalk(at, f.maxSize, f.maxSize >= room);
        Carve carve;
        bool walked = f.walk(cursor, carve);
        // Tells the memo whether the walk failed and whether it ran without a stop request.
        walking_->endWalk(!walked, !stopped_);
        walking_ = nullptr;
        if (stopped_) return 0;
        // A walk that failed, carved nothing or ran past the cursor's limit lets the next format
        // try.
        if (!walked || carve.size == 0 || carve.size > cursor.limit()) continue;
        if (restore(at, carve.size, carve.extension)) return carve.size;
        return carve.size;  // a duplicate or a failed write: still skip it
    }
    return 0;
}

bool Carver::restore(uint64_t at, uint64_t size, const char* extension) {
    // Named by the file's first sector on the device, as carvers do; the
    // name is made here from numbers only, so it stays in the folder.
    char name[64];
    unsigned long long sector = area_.deviceOffset(at) / kSector;
    std::string path;
    int fd = -1;
    // O_EXCL never overwrites: a taken name gets a suffix, as f0000012345.jpg then
    // f0000012345_1.jpg, up to _99. Any other open error stops the loop.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        if (attempt == 0) std::snprintf(name, sizeof name, "f%010llu.%s", sector, extension);
        else std::snprintf(name, sizeof name, "f%010llu_%d.%s", sector, attempt, extension);
        path = restoreDir_ + name;
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        writeFailure_ = errno;
        events_.onError(errno);
        return false;
    }
    // The buffer is at most 1 MiB, and smaller for smaller files.
    std::vector<uint8_t> buffer(std::min<uint64_t>(size, 1u << 20));
    uint64_t hash = 0xcbf29ce484222325ULL;
    uint64_t done = 0;
    int failure = 0;
    while (done < size && failure == 0) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), size - done));
        size_t got = area_.read(at + done, buffer.data(), want);
        // A short area read means the device failed; the partial file is deleted below.
        if (got != want) {
            failure = EIO;
            break;
        }
        hash = fnv1a(hash, buffer.data(), got);
        size_t written = 0;
        while (written < got) {
            ssize_t n = ::write(fd, buffer.data() + written, got - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // A write that returns 0 is treated as out of space.
                failure = n < 0 ? errno : ENOSPC;
                break;
            }
            written += static_cast<size_t>(n);
        }
        done += written;
    }
    // A close error counts only when nothing failed before it.
    if (::close(fd) != 0 && failure == 0) failure = errno;
    if (failure != 0) {
        ::unlink(path.c_str());
        if (failure != EIO) writeFailure_ = failure;  // EIO: the device, not the folder
        events_.onError(failure);
        return false;
    }
    // Size is mixed into the content hash. A key already in seen_ means the same bytes were
    // already restored, so this copy is deleted and not counted.
    uint64_t key = hash ^ (size * 0x9E3779B97F4A7C15ULL);
    if (!seen_.insert(key).second) {
        ::unlink(path.c_str());
        return false;
    }
    ++restored_;
    events_.onFile(path);
    return true;
}

uint64_t Carver::run() {
    const uint64_t total = area_.size();
    // kHeadBytes more than a chunk, for the zero padding written after each read.
    std::vector<uint8_t> buffer(kReadSize + kHeadBytes, 0);
    auto lastReport = std::chrono::steady_clock::now();
    events_.onProgress(0, total);
    uint64_t pos = 0;
    while (pos < total) {
        if (!events_.proceed()) return restored_;
        size_t want = static_cast<size_t>(std::min<uint64_t>(kReadSize, total - pos));
        size_t got = area_.read(pos, buffer.data(), want);
        if (got == 0) {
            // An unreadable stretch: say so once, and go on past it.
            if (!readFailureReported_) events_.onError(EIO);
            readFailureReported_ = true;
            pos += std::min<uint64_t>(kSkipOnReadError, total - pos);
            continue;
        }
        // Zero padding: signature checks near the end never read garbage.
        std::memset(buffer.data() + got, 0, kHeadBytes);
        uint64_t next = pos + got;
        // Every sector offset in the chunk is a candidate start.
        for (size_t off = 0; off < got; off += kSector) {
            uint64_t size = tryCarve(pos + off, buffer.data() + off, got - off);
            // A restore folder that cannot take files (full, read-only)
            // ends the scan: every later file would fail the same way.
            if (writeFailure_ != 0 || stopped_) return restored_;
            if (size == 0) continue;
            // Rounds the file's end up to a sector: a 1000-byte file at stream offset 512 ends at
            // 1512, and the scan resumes at 1536.
            uint64_t after = (pos + off + size + kSector - 1) / kSector * kSector;
            // A file that ends past this chunk moves the next read to its end.
            if (after >= pos + got) {
                next = after;
                break;
            }
            // Less one sector because the loop's increment adds it back.
            off = static_cast<size_t>(after - pos) - kSector;
            if (!events_.proceed()) return restored_;
        }
        // Clamped so a carve ending past the area can't push pos beyond total.
        pos = std::min(next, total);
        auto now = std::chrono::steady_clock::now();
        // Progress is reported at most every 100 ms; the final report after the loop always gives
        // total.
        if (now - lastReport >= kProgressInterval && pos < total) {
            events_.onProgress(pos, total);
            lastReport = now;
        }
        // An optional rest after each chunk, which slows the scan to reduce I/O load.
        if (ioPauseMs_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ioPauseMs_));
    }
    events_.onProgress(total, total);
    return restored_;
}

uint64_t runScan(const ScanOptions& options, ScanEvents& events) {
    BlockDevice device;
    // An open failure is logged with a readable reason, reported, and ends the scan.
    if (int e = device.open(options.devicePath)) {
        std::fprintf(stderr, "TestDisk: cannot scan %s: %s\n", options.devicePath.c_str(),
                     e == BlockDevice::kNotADevice ? "not a regular file or block device" : std::strerror(e));
        events.onError(e);
        return 0;
    }
    if (int e = makeDirectories(options.restoreDir)) {
        events.onError(e);
        return 0;
    }
    // Only the area found here is scanned; the log line shows how much of the device that is.
    FreeSpace space = findFreeSpace(device);
    std::fprintf(stderr, "TestDisk: %s, %" PRIu64 " of %" PRIu64 " bytes to scan\n", space.fileSystem.c_str(),
                space.area->size(), device.size());
    Carver carver(*space.area, options.restoreDir, events, options.ioPauseMs);
    return carver.run();
}

}  // namespace testdisk
