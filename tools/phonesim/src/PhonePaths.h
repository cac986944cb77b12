// Phone paths (as the phone's programs see them) and their place on the host
// under the phone's root folder.
#pragma once

#include <string>

namespace phonesim {

// Joins `path` to `cwd` when it is relative and resolves "." and ".." lexically.
// The result is absolute and can never climb above "/".
std::string normalizePhonePath(const std::string& cwd, const std::string& path);

// Host path of an absolute, normalized phone path below `rootDir`, taken
// literally: symbolic links on the way are not looked at (see below).
std::string hostPathOf(const std::string& rootDir, const std::string& phonePath);

// How a symbolic link in the last part of a path is taken: followed (open,
// stat, opendir) or left as the entry itself (lstat, unlink, rename).
enum class LastLink { Follow, Keep };

// Host path of a phone path with every symbolic link on the way resolved
// the way the phone resolves it, inside `rootDir`: a target starting with
// "/" starts at the phone's root and ".." stops there, so no link leads to
// the host's own files. Empty (a path nothing can open) when links nest
// deeper than a phone allows.
std::string hostPathWithin(const std::string& rootDir, const std::string& phonePath, LastLink last);

// The shell user may not touch /data except /data/local/tmp (and the folders
// leading to it may be crossed, not listed).
bool isShellProtected(const std::string& phonePath);

std::string baseName(const std::string& path);
std::string parentPath(const std::string& phonePath);

}  // namespace phonesim
