#include "FileService.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace agent {
FileService::~FileService() {
    for (const auto &entry : files_)
        ::close(entry.second);
}

bool FileService::flagsOfMode(const std::string &mode, int *flags) {
    if (mode.empty())
        return false;
    int access, extra;
    switch (mode[0]) {
    case 'r': access = O_RDONLY; extra = 0; break;
    case 'w': access = O_WRONLY; extra = O_CREAT | O_TRUNC; break;
    case 'a': access = O_WRONLY; extra = O_CREAT | O_APPEND; break;
    default: return false;
    }
    for (size_t i = 1; i < mode.size(); ++i) {
        switch (mode[i]) {
        case '+': access = O_RDWR; break;
        case 'b': case 't': case 'e': break;
        case 'x': extra |= O_EXCL; break;
        default: return false;
        }
    }
    *flags = access | extra | O_CLOEXEC | O_NOCTTY;
    return true;
}

int FileService::descriptorOf(uint32_t handle) const {
    const auto found = files_.find(handle);
    return found == files_.end() ? -1 : found->second;
}

int FileService::open(const std::string &phonePath, const std::string &mode, uint32_t *handle) {
    int flags;
    if (!flagsOfMode(mode, &flags))
        return EINVAL;
    if (files_.size() >= kMaxOpenFiles)
        return EMFILE;
    // O_NONBLOCK keeps a FIFO from holding the connection in open(); only
    // regular files are served.
    int error = 0;
    const int fd = root_.open(phonePath, flags | O_NONBLOCK, 0666, &error);
    if (fd < 0)
        return error;
    struct stat info;
    int failure = 0;
    if (fstat(fd, &info) != 0)
        failure = errno;
    else if (S_ISDIR(info.st_mode))
        failure = EISDIR;
    else if (!S_ISREG(info.st_mode))
        failure = EPERM; // devices, FIFOs, sockets: not the agent's to serve
    if (failure != 0) {
        ::close(fd);
        return failure;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    while (nextHandle_ == 0 || files_.count(nextHandle_) != 0)
        ++nextHandle_;
    *handle = nextHandle_++;
    files_[*handle] = fd;
    return 0;
}

int FileService::close(uint32_t handle) {
    const auto found = files_.find(handle);
    if (found == files_.end())
        return EBADF;
    const int rc = ::close(found->second);
    files_.erase(found);
    return rc == 0 ? 0 : errno;
}

int FileService::readableBytes(uint32_t handle, int64_t position, uint32_t count, uint64_t *bytes) const {
    const int fd = descriptorOf(handle);
    if (fd < 0)
        return EBADF;
    if (position < 0)
        return EINVAL;
    struct stat info;
    if (fstat(fd, &info) != 0)
        return errno;
    const uint64_t left = info.st_size > position ? static_cast<uint64_t>(info.st_size - position) : 0;
    *bytes = std::min<uint64_t>(std::min(count, kMaxReadBytes), left);
    return 0;
}

int FileService::read(uint32_t handle, int64_t position, uint32_t count, std::string &out) {
    uint64_t wanted = 0;
    // Sized by what the file holds, not by what was asked.
    if (const int rc = readableBytes(handle, position, count, &wanted)) {
        out.clear();
        return rc;
    }
    const int fd = descriptorOf(handle);
    // Not cleared first: a buffer reused piece after piece is then not
    // filled with zeros each time before the read overwrites it.
    out.resize(static_cast<size_t>(wanted));
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(position + static_cast<int64_t>(done)));
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            if (done == 0) {
                const int failure = errno;
                out.clear();
                return failure;
            }
            break;
        }
    }
    out.resize(done);
    return 0;
}

int FileService::write(uint32_t handle, int64_t position, const unsigned char *bytes, size_t count) {
    const int fd = descriptorOf(handle);
    if (fd < 0)
        return EBADF;
    if (position < 0)
        return EINVAL;
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pwrite(fd, bytes + done, count - done, static_cast<off_t>(position + static_cast<int64_t>(done)));
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n < 0 && errno != EINTR)
            return errno;
        else if (n == 0)
            return EIO;
    }
    return 0;
}

int FileService::tell(uint32_t handle, int64_t *position) {
    const int fd = descriptorOf(handle);
    if (fd < 0)
        return EBADF;
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at < 0)
        return errno;
    *position = at;
    return 0;
}

int FileService::seek(uint32_t handle, int64_t offset, uint32_t origin, int64_t *position) {
    const int fd = descriptorOf(handle);
    if (fd < 0)
        return EBADF;
    int whence;
    switch (origin) {
    case 0: whence = SEEK_SET; break;
    case 1: whence = SEEK_CUR; break;
    case 2: whence = SEEK_END; break;
    default: return EINVAL;
    }
    const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence);
    if (at < 0)
        return errno;
    *position = at;
    return 0;
}

} // namespace agent
