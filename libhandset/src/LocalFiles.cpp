#include "LocalFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "PathRules.h"

namespace handset {

namespace {

/* Enough of the final name to tell what a left-over temporary was for,
 * short enough that the temporary's name stays within NAME_MAX. */
constexpr size_t kNameKept = 64;
constexpr int kNameAttempts = 100;
constexpr int kMaxNumber = 9999;

std::string FolderOf(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int CreateExclusive(const std::string &path)
{
    int fd;
    do {
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

/* Makes a finished rename survive a crash of this computer. */
void SyncFolder(const std::string &folder)
{
    int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

} // namespace

PendingFile::PendingFile(std::string finalPath) : finalPath_(std::move(finalPath)) {}

PendingFile::~PendingFile()
{
    Discard();
}

bool PendingFile::Open()
{
    static std::atomic<unsigned> counter{0};
    std::string prefix = FolderOf(finalPath_) + "." + NameOf(finalPath_).substr(0, kNameKept) + ".partial-" +
                         std::to_string(getpid()) + "-";
    for (int attempt = 0; attempt < kNameAttempts; attempt++) {
        std::string candidate = prefix + std::to_string(counter++);
        fd_ = CreateExclusive(candidate);
        if (fd_ >= 0) {
            temporaryPath_ = candidate;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool PendingFile::Write(const char *data, size_t size)
{
    const off_t start = written_;
    const size_t total = size;
    while (size > 0) {
        ssize_t n = write(fd_, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
        written_ += n;
    }
    /* Starts writing these pages to disk now, without waiting, so the
     * flush before the rename finds little left to do. */
    sync_file_range(fd_, start, static_cast<off_t>(total), SYNC_FILE_RANGE_WRITE);
    return true;
}

bool PendingFile::Commit()
{
    /* On disk before it takes the final name: the caller may next have the
     * phone's copy erased. */
    bool written = fsync(fd_) == 0;
    written = close(fd_) == 0 && written;
    fd_ = -1;
    if (!written || rename(temporaryPath_.c_str(), finalPath_.c_str()) != 0) {
        Discard();
        return false;
    }
    temporaryPath_.clear();
    SyncFolder(FolderOf(finalPath_));
    return true;
}

void PendingFile::Discard()
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    if (!temporaryPath_.empty())
        unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
}

std::string ReserveFreshName(const std::string &folder, const std::string &name)
{
    for (int number = 1; number <= kMaxNumber; number++) {
        std::string path = folder + (number == 1 ? name : NumberedName(name, number));
        int fd = CreateExclusive(path);
        if (fd >= 0) {
            close(fd);
            return path;
        }
        if (errno != EEXIST)
            return {};
    }
    return {};
}

bool HoldsAnything(const std::string &folder)
{
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return false;
    bool found = false;
    while (struct dirent *entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

} // namespace handset
