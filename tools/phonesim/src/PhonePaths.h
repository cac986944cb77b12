// Phone paths (as the phone's programs see them) and their place on the host
// under the phone's root folder.
#pragma once

#include <string>

namespace phonesim {

// Joins `path` to `cwd` when it is relative and resolves "." and ".." lexically.
// The result is absolute and can never climb above "/".
std::string normalizePhonePath(const std::string& cwd, const std::string& path);

// Host path of an absolute, normalized phone path below `rootDir`.
std::string hostPathOf(const std::string& rootDir, const std::string& phonePath);

// The shell user may not touch /data except /data/local/tmp (and the folders
// leading to it may be crossed, not listed).
bool isShellProtected(const std::string& phonePath);

std::string baseName(const std::string& path);
std::string parentPath(const std::string& phonePath);

}  // namespace phonesim
