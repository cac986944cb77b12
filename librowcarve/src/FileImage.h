// The file being carved, mapped read-only and followed by zero padding.
#ifndef ROWCARVE_FILE_IMAGE_H
#define ROWCARVE_FILE_IMAGE_H

#include "CarveOptions.h"

#include <cstddef>
#include <cstdint>

namespace rowcarve {

// Zero bytes kept after the file so serial types can be decoded up to its end.
constexpr int64_t kFilePadding = 768;

// The whole file, mapped, followed by kFilePadding zero bytes. The file
// must not shrink while it is carved: the pages past its new end would be
// gone. Only when the file cannot be mapped is it read into memory.
class FileImage {
public:
    FileImage() = default;
    FileImage(const FileImage &) = delete;
    FileImage &operator=(const FileImage &) = delete;
    ~FileImage();

    // Maps the file at path, a regular file or a block device. On failure
    // prints "open file error:" with the reason to stderr and returns false.
    bool load(const char *path, const CarveOptions &options = CarveOptions{});

    const unsigned char *bytes() const { return bytes_; }
    int64_t length() const { return length_; }
    // How the file is carved (given to load).
    const CarveOptions &options() const { return options_; }
    // True when [offset, offset + size) lies within the file.
    bool holds(int64_t offset, int64_t size) const {
        return offset >= 0 && size >= 0 && offset <= length_ && size <= length_ - offset;
    }

private:
    bool readWhole(int fd, int64_t size);

    unsigned char *bytes_ = nullptr;
    size_t mapped_ = 0;
    int64_t length_ = 0;
    CarveOptions options_;
};

// Anonymous memory of at least size bytes, zero-filled, on huge pages when
// it is large; mapped gets the length to unmap. nullptr when it cannot be
// mapped.
unsigned char *mapZeroed(size_t size, size_t &mapped);

}  // namespace rowcarve

#endif
