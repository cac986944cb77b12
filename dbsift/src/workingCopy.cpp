// Working copies of pulled databases, and opening pulled files without
// waiting on a FIFO.
#include "workingCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "dbsift/analysisBridge.h"
#include "dbsift/pulledFile.h"

namespace dbsift {

int openPulledFile(const std::string &path, std::string &problem) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        problem = std::strerror(errno);
        return -1;
    }
    struct stat info {};
    int error = 0;
    if (fstat(fd, &info) != 0) {
        error = errno;
        problem = std::strerror(error);
    } else if (!S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode)) {
        error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        problem = S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file or block device";
    } else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        error = errno;
        problem = std::strerror(error);
    }
    if (error == 0) return fd;
    close(fd);
    errno = error;
    return -1;
}

namespace {

// Copies everything from `from` (at its start) into a new file at `to`.
bool copyInto(int from, const std::filesystem::path &to) {
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) return false;
    bool ok = true;
    bool inKernel = true;
    char buffer[1 << 16];
    while (true) {
        ssize_t n = -1;
        if (inKernel) {
            n = copy_file_range(from, nullptr, out, nullptr, size_t{1} << 30, 0);
            // Not between these two files (a block device, another file
            // system on an old kernel): copy through a buffer instead.
            if (n < 0 && (errno == EINVAL || errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP) &&
                lseek(out, 0, SEEK_CUR) == 0) {
                inKernel = false;
                continue;
            }
        } else {
            n = read(from, buffer, sizeof buffer);
            for (ssize_t written = 0; n > 0 && written < n;) {
                const ssize_t w = write(out, buffer + written, static_cast<size_t>(n - written));
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) {
                    n = -1;
                    break;
                }
                written += w;
            }
        }
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
    }
    return close(out) == 0 && ok;
}

// Copies pulled to `to`; true also when nothing is there or it is no
// regular file or block device (a companion that cannot be a journal).
bool copyIfPresent(const std::string &pulled, const std::filesystem::path &to) {
    std::string problem;
    const int fd = openPulledFile(pulled, problem);
    if (fd < 0) return errno == ENOENT || errno == EINVAL || errno == EISDIR;
    const bool copied = copyInto(fd, to);
    close(fd);
    return copied;
}

}  // namespace

WorkingCopy::WorkingCopy(const std::string &pulled) {
    if (!copyAll(pulled)) return;
    *database_.out() = sqliteAnalysis::openDatabase((folder_ / "database").string());
}

WorkingCopy::~WorkingCopy() {
    database_.release();
    if (folder_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

bool WorkingCopy::copyAll(const std::string &pulled) {
    std::string problem;
    const int fd = openPulledFile(pulled, problem);
    if (fd < 0) return false;
    std::error_code error;
    std::string pattern = (std::filesystem::temp_directory_path(error) / "dbsift-XXXXXX").string();
    if (error || mkdtemp(pattern.data()) == nullptr) {
        close(fd);
        return false;
    }
    folder_ = pattern;
    const std::filesystem::path copy = folder_ / "database";
    const bool copied = copyInto(fd, copy);
    close(fd);
    // A journal that cannot be copied whole would mislead SQLite: then the
    // database is not read at all.
    return copied && copyIfPresent(pulled + "-wal", copy.string() + "-wal") &&
           copyIfPresent(pulled + "-journal", copy.string() + "-journal");
}

}  // namespace dbsift
