#include "PhonePath.h"

#include <cerrno>
#include <climits>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace agent {
namespace {

constexpr int kMaxSymlinkHops = 40; // as the kernel allows

void splitInto(const std::string &path, std::deque<std::string> &out, bool atFront) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    if (atFront)
        out.insert(out.begin(), parts.begin(), parts.end());
    else
        out.insert(out.end(), parts.begin(), parts.end());
}

void closeIfOpen(int fd) {
    if (fd >= 0)
        ::close(fd);
}

} // namespace

// The components reached so far. Folders come first, each checked to be a
// real folder and the deepest one held open; after the first component
// that is missing or no folder, the rest are only names (a later ".." may
// still lead back to real folders).
class PhoneRoot::Walk {
public:
    explicit Walk(const PhoneRoot &root) : root_(root), length_(root.root_.size()) {}
    ~Walk() { closeIfOpen(folderFd_); }
    Walk(const Walk &) = delete;
    Walk &operator=(const Walk &) = delete;

    // 0, or the errno that ends the walk.
    int run(const std::string &phonePath) {
        if (root_.rootFd_ < 0)
            return root_.rootError_;
        std::deque<std::string> pending;
        splitInto(phonePath, pending, false);
        int hops = 0;
        while (!pending.empty()) {
            std::string name = std::move(pending.front());
            pending.pop_front();
            if (name == ".")
                continue;
            if (name == "..") {
                if (const int error = up())
                    return error;
                continue;
            }
            length_ += 1 + name.size();
            if (length_ >= PATH_MAX)
                return ENAMETOOLONG;
            if (firstLoose_ != kNone) { // under a missing part or a file: a name only
                parts_.push_back(Part{std::move(name), Kind::Missing, 0, 0});
                continue;
            }
            const int fd = ::openat(folder(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) {
                if (errno != ENOENT && errno != ENOTDIR)
                    return errno;
                push(std::move(name), Kind::Missing);
                continue;
            }
            struct stat info;
            if (fstat(fd, &info) != 0) {
                const int error = errno;
                ::close(fd);
                return error;
            }
            if (S_ISDIR(info.st_mode)) {
                parts_.push_back(Part{std::move(name), Kind::Folder, info.st_dev, info.st_ino});
                closeIfOpen(folderFd_);
                folderFd_ = fd;
                continue;
            }
            if (!S_ISLNK(info.st_mode)) {
                ::close(fd);
                push(std::move(name), Kind::File);
                continue;
            }
            // A symlink: read it through the descriptor just opened (no
            // second lookup by name) and go on with its target.
            length_ -= 1 + name.size();
            if (++hops > kMaxSymlinkHops) {
                ::close(fd);
                return ELOOP;
            }
            char target[PATH_MAX];
            const ssize_t size = readlinkat(fd, "", target, sizeof target - 1);
            const int readError = errno;
            ::close(fd);
            if (size < 0)
                return readError;
            const std::string link(target, static_cast<size_t>(size));
            if (!link.empty() && link.front() == '/') // absolute: from the phone's root
                backToRoot();
            splitInto(link, pending, true);
        }
        return 0;
    }

    // open(2) of the file the walk reached.
    int openTarget(int flags, mode_t mode, int *error) {
        flags |= O_NOFOLLOW | O_CLOEXEC;
        int fd;
        if (parts_.empty() || parts_.back().kind == Kind::Folder) {
            fd = ::openat(folder(), ".", flags, mode);
        } else if (firstLoose_ == parts_.size() - 1) {
            fd = ::openat(folder(), parts_.back().name.c_str(), flags, mode);
        } else { // the path needs a folder that is missing or is a file
            *error = parts_[firstLoose_].kind == Kind::File ? ENOTDIR : ENOENT;
            return -1;
        }
        if (fd < 0)
            *error = errno;
        return fd;
    }

private:
    enum class Kind { Folder, File, Missing };
    struct Part {
        std::string name;
        Kind kind;
        dev_t device; // identity of a folder, to check a ".." against
        ino_t inode;
    };
    static constexpr size_t kNone = static_cast<size_t>(-1);

    int folder() const { return folderFd_ >= 0 ? folderFd_ : root_.rootFd_; }

    void push(std::string name, Kind kind) {
        firstLoose_ = parts_.size();
        parts_.push_back(Part{std::move(name), kind, 0, 0});
    }

    void backToRoot() {
        parts_.clear();
        firstLoose_ = kNone;
        length_ = root_.root_.size();
        closeIfOpen(folderFd_);
        folderFd_ = -1;
    }

    // "..": drops the last component; at the root it stays there. Leaving a
    // real folder goes to its parent through the kernel's "..", which must
    // be the folder the walk came from (else the folder was moved meanwhile).
    int up() {
        if (parts_.empty())
            return 0;
        const Part last = std::move(parts_.back());
        parts_.pop_back();
        length_ -= 1 + last.name.size();
        if (firstLoose_ == parts_.size())
            firstLoose_ = kNone;
        if (last.kind != Kind::Folder)
            return 0;
        if (parts_.empty()) {
            closeIfOpen(folderFd_);
            folderFd_ = -1;
            return 0;
        }
        const int parent = ::openat(folderFd_, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (parent < 0)
            return errno;
        struct stat info;
        if (fstat(parent, &info) != 0 || info.st_dev != parts_.back().device || info.st_ino != parts_.back().inode) {
            ::close(parent);
            return ENOENT;
        }
        ::close(folderFd_);
        folderFd_ = parent;
        return 0;
    }

    const PhoneRoot &root_;
    std::vector<Part> parts_;
    size_t firstLoose_ = kNone; // index of the first part that is no folder
    size_t length_;             // of the host path the parts spell
    int folderFd_ = -1;         // the last folder part, -1 for the root
};

PhoneRoot::PhoneRoot(std::string hostRoot) : root_(std::move(hostRoot)) {
    while (!root_.empty() && root_.back() == '/')
        root_.pop_back();
    rootFd_ = ::open(root_.empty() ? "/" : root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    rootError_ = rootFd_ < 0 ? errno : 0;
}

PhoneRoot::~PhoneRoot() { closeIfOpen(rootFd_); }

int PhoneRoot::open(const std::string &phonePath, int flags, mode_t mode, int *error) const {
    Walk walk(*this);
    if (const int failure = walk.run(phonePath)) {
        *error = failure;
        return -1;
    }
    return walk.openTarget(flags, mode, error);
}

int PhoneRoot::check(const std::string &phonePath) const {
    Walk walk(*this);
    return walk.run(phonePath);
}

std::string PhoneRoot::phonePathOf(const std::string &hostPath) const {
    if (root_.empty())
        return hostPath;
    if (hostPath.compare(0, root_.size(), root_) != 0)
        return "";
    if (hostPath.size() == root_.size())
        return "/";
    if (hostPath[root_.size()] != '/')
        return "";
    return hostPath.substr(root_.size());
}

} // namespace agent
