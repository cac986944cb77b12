#ifndef AGENT_PHONEPATH_H
#define AGENT_PHONEPATH_H

#include <string>
#include <sys/types.h>

namespace agent {

// Opens phone paths inside the host folder that holds the phone's file
// system (the agent's --root), the way a chroot would: "..", absolute
// symlinks and relative symlinks are all resolved inside the root. The
// path is walked one component at a time from a descriptor of the root,
// each component opened relative to its folder without following symlinks
// (the walk follows them itself, inside the root), so a folder swapped for
// a symlink while a request runs never leads outside the root.
//
// Missing parts are taken as they are written, so "missing/../file" is
// "file" and "file/../x" is "x"; a path that needs a missing folder fails
// with ENOENT, one through a file with ENOTDIR.
class PhoneRoot {
public:
    explicit PhoneRoot(std::string hostRoot);
    ~PhoneRoot();
    PhoneRoot(const PhoneRoot &) = delete;
    PhoneRoot &operator=(const PhoneRoot &) = delete;

    // open(2) of a phone path: `flags` (O_NOFOLLOW and O_CLOEXEC are added)
    // and `mode` act on the file the path leads to. Returns the descriptor,
    // or -1 with *error set: ELOOP, ENAMETOOLONG (the host path would reach
    // PATH_MAX), or the failure of a component or of the open itself.
    int open(const std::string &phonePath, int flags, mode_t mode, int *error) const;

    // 0 when the path can be walked (its file need not exist), else the
    // error open() would give for the walk.
    int check(const std::string &phonePath) const;

    // Phone path of a host path under the root ("" when it is not under it).
    std::string phonePathOf(const std::string &hostPath) const;

    const std::string &hostRoot() const { return root_; }

private:
    class Walk;

    std::string root_; // without a trailing '/', "" for the real root
    int rootFd_;       // O_PATH descriptor of the root, -1 when it cannot be opened
    int rootError_;    // why it could not be opened
};

} // namespace agent

#endif
