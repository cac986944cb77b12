#include "FileImage.h"

#include "CarveParts.h"
#include "Trace.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace rowcarve {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

}  // namespace

// Anonymous memory of at least size bytes, zero-filled, on huge pages when
// it is large: hundreds of megabytes then cost a few hundred page faults
// instead of tens of thousands.
unsigned char *mapZeroed(size_t size, size_t &mapped) {
    if (size < kHugePage) {
        mapped = size;
        void *at = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return at == MAP_FAILED ? nullptr : static_cast<unsigned char *>(at);
    }
    const size_t rounded = (size + kHugePage - 1) & ~(kHugePage - 1);
    void *at = mmap(nullptr, rounded + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) return nullptr;
    // Keep the huge-page-aligned part only.
    const auto start = reinterpret_cast<uintptr_t>(at);
    const uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start) munmap(at, aligned - start);
    const uintptr_t end = start + rounded + kHugePage;
    if (end > aligned + rounded) munmap(reinterpret_cast<void *>(aligned + rounded), end - (aligned + rounded));
    madvise(reinterpret_cast<void *>(aligned), rounded, MADV_HUGEPAGE);
    mapped = rounded;
    return reinterpret_cast<unsigned char *>(aligned);
}

FileImage::~FileImage() {
    if (bytes_ != nullptr) munmap(bytes_, mapped_);
}

namespace {

// The file's own pages, private and read-only, followed by zero pages for
// the padding: nothing is copied, and the kernel may drop clean pages under
// memory pressure. The bytes of the last page past the file's end read as
// zeros too. nullptr when the file cannot be mapped.
unsigned char *mapFile(int fd, int64_t size, size_t &mapped) {
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    mapped = (static_cast<size_t>(size) + kFilePadding + page - 1) / page * page;
    void *at = mmap(nullptr, mapped, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (at == MAP_FAILED) return nullptr;
    if (size > 0 && mmap(at, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0) == MAP_FAILED) {
        munmap(at, mapped);
        return nullptr;
    }
    return static_cast<unsigned char *>(at);
}

}  // namespace

bool FileImage::load(const char *path, const CarveOptions &options) {
    options_ = options;
    auto fail = [](const char *reason) {
        traceError("open file error: %s\n", reason);
        return false;
    };
    if (path == nullptr) return fail(std::strerror(EINVAL));
    // Without O_NONBLOCK opening a FIFO waits for a writer; it is refused
    // below like every file that is neither regular nor a block device.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(std::strerror(errno));
    auto failClosing = [&](const char *reason) {
        close(fd);
        return fail(reason);
    };
    struct stat info {};
    if (fstat(fd, &info) != 0) return failClosing(std::strerror(errno));
    if (S_ISDIR(info.st_mode)) return failClosing(std::strerror(EISDIR));
    if (!S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode)) return failClosing("not a regular file or block device");
    const off_t size = lseek(fd, 0, SEEK_END);
    if (size < 0 || lseek(fd, 0, SEEK_SET) != 0) return failClosing(std::strerror(errno));
    bytes_ = mapFile(fd, size, mapped_);
    if (bytes_ != nullptr) {
        length_ = size;
        close(fd);
        return true;
    }
    if (!readWhole(fd, size)) return failClosing(std::strerror(ENOMEM));
    close(fd);
    return true;
}

bool FileImage::readWhole(int fd, int64_t size) {
    bytes_ = mapZeroed(static_cast<size_t>(size) + kFilePadding, mapped_);
    if (bytes_ == nullptr) return false;
    // Large files are read in parts on threads, like the carve. A file that
    // shrinks while being read is carved as far as it was read whole.
    const std::vector<CarveParts::Range> ranges = CarveParts::split(0, size, options_);
    std::vector<int64_t> readTo(ranges.size());
    CarveParts::run(ranges.size(), [&](size_t i) {
        int64_t at = ranges[i].begin;
        while (at < ranges[i].end) {
            const ssize_t n = pread(fd, bytes_ + at, static_cast<size_t>(ranges[i].end - at), at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            at += n;
        }
        readTo[i] = at;
    });
    length_ = 0;
    for (size_t i = 0; i < ranges.size(); ++i) {
        length_ = readTo[i];
        if (readTo[i] < ranges[i].end) break;
    }
    // Bytes read past a gap are not part of the image: the padding after
    // it must be zeros.
    if (length_ < size) std::memset(bytes_ + length_, 0, static_cast<size_t>(size - length_));
    return true;
}

}  // namespace rowcarve
