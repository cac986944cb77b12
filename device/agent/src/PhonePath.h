#ifndef AGENT_PHONEPATH_H
#define AGENT_PHONEPATH_H

#include <string>

namespace agent {

// Maps phone paths onto the host folder that holds the phone's file system
// (the agent's --root), the way a chroot would: "..", absolute symlinks and
// relative symlinks are all resolved inside the root, so no request can
// reach a file outside it.
class PhoneRoot {
public:
    explicit PhoneRoot(std::string hostRoot);

    // Host path of a phone path, with every symlink on the way resolved
    // inside the root; missing parts are taken as they are written. Returns
    // false with *error set (ELOOP, ENAMETOOLONG, or an lstat failure such
    // as EACCES) when it cannot be resolved.
    bool resolve(const std::string &phonePath, std::string *hostPath, int *error) const;

    // Phone path of a host path under the root ("" when it is not under it).
    std::string phonePathOf(const std::string &hostPath) const;

    const std::string &hostRoot() const { return root_; }

private:
    std::string root_; // without a trailing '/', "" for the real root
};

} // namespace agent

#endif
