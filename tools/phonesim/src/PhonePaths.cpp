#include "PhonePaths.h"

#include <vector>

namespace phonesim {

std::string normalizePhonePath(const std::string& cwd, const std::string& path)
{
    std::string full = (!path.empty() && path[0] == '/') ? path : cwd + "/" + path;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= full.size()) {
        size_t end = full.find('/', start);
        if (end == std::string::npos)
            end = full.size();
        std::string part = full.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string result;
    for (const auto& part : parts)
        result += "/" + part;
    return result.empty() ? "/" : result;
}

std::string hostPathOf(const std::string& rootDir, const std::string& phonePath)
{
    if (phonePath == "/")
        return rootDir;
    return rootDir + phonePath;
}

bool isShellProtected(const std::string& phonePath)
{
    auto under = [&](const std::string& folder) {
        return phonePath == folder || phonePath.rfind(folder + "/", 0) == 0;
    };
    return under("/data") && !under("/data/local/tmp");
}

std::string baseName(const std::string& path)
{
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string parentPath(const std::string& phonePath)
{
    size_t slash = phonePath.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return "/";
    return phonePath.substr(0, slash);
}

}  // namespace phonesim
