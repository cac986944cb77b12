#include "PhonePath.h"

#include <cerrno>
#include <climits>
#include <deque>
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

} // namespace

PhoneRoot::PhoneRoot(std::string hostRoot) : root_(std::move(hostRoot)) {
    while (!root_.empty() && root_.back() == '/')
        root_.pop_back();
}

bool PhoneRoot::resolve(const std::string &phonePath, std::string *hostPath, int *error) const {
    std::deque<std::string> pending;
    splitInto(phonePath, pending, false);
    // The host path so far, and where each of its phone components starts.
    std::string current = root_;
    std::vector<size_t> starts;
    auto pop = [&current, &starts] {
        if (!starts.empty()) { // ".." at the root stays at the root
            current.resize(starts.back());
            starts.pop_back();
        }
    };
    int hops = 0;
    while (!pending.empty()) {
        std::string part = std::move(pending.front());
        pending.pop_front();
        if (part == ".")
            continue;
        if (part == "..") {
            pop();
            continue;
        }
        starts.push_back(current.size());
        current += '/';
        current += part;
        if (current.size() >= PATH_MAX) {
            *error = ENAMETOOLONG;
            return false;
        }
        struct stat info;
        if (lstat(current.c_str(), &info) != 0) {
            // A missing part is no symlink; what follows is still checked,
            // since a later ".." may lead back to existing parts.
            if (errno == ENOENT || errno == ENOTDIR)
                continue;
            *error = errno;
            return false;
        }
        if (!S_ISLNK(info.st_mode))
            continue;
        if (++hops > kMaxSymlinkHops) {
            *error = ELOOP;
            return false;
        }
        char target[PATH_MAX];
        const ssize_t length = readlink(current.c_str(), target, sizeof target - 1);
        if (length < 0) {
            *error = errno;
            return false;
        }
        pop();
        const std::string link(target, static_cast<size_t>(length));
        if (!link.empty() && link.front() == '/') { // absolute: from the phone's root
            current = root_;
            starts.clear();
        }
        splitInto(link, pending, true);
    }
    *hostPath = current.empty() ? "/" : current;
    return true;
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
