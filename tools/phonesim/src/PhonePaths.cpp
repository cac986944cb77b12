/*
 * Turns phone paths into host paths below a phone's root folder. normalizePhonePath works on the
 * text alone and hostPathOf joins the two paths literally. hostPathWithin walks the real entries
 * under the root with lstat and readlink: an absolute link target restarts at the phone root, and
 * ".." never climbs above it. isShellProtected, baseName and parentPath are plain string helpers
 * on phone paths.
 */
#include "PhonePaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace phonesim {

std::string normalizePhonePath(const std::string& cwd, const std::string& path)
{
    std::string full = (!path.empty() && path[0] == '/') ? path : cwd + "/" + path;
    std::vector<std::string> parts;
    size_t start = 0;
    // The loop runs while start <= size so that the text after the last slash is also taken. Empty
    // parts from "//" or a trailing slash are dropped. For example, cwd "/a" with path
    // "b//./c/../d/" gives "/a/b/d", and "../../.." from "/a" gives "/".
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
    // The root itself maps to rootDir with no trailing slash. Any other path already begins with
    // "/", so plain concatenation is enough.
    if (phonePath == "/")
        return rootDir;
    return rootDir + phonePath;
}

namespace {

// Limits how many links one call may follow in total, which also ends link loops.
constexpr int kMaxLinks = 40;  // as Linux (ELOOP)

// The parts of a path, last first (to be taken from the back).
void pushPartsReversed(const std::string& path, std::vector<std::string>& stack)
{
    // Empty parts are skipped, so a leading, doubled or trailing slash adds nothing, and "a/b" and
    // "/a/b" give the same parts.
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    // Pushed in reverse so the first part sits at the back. A link target pushed on top of the
    // parts still pending is resolved before them.
    stack.insert(stack.end(), parts.rbegin(), parts.rend());
}

}  // namespace

std::string hostPathWithin(const std::string& rootDir, const std::string& phonePath, LastLink last)
{
    std::vector<std::string> pending;
    pushPartsReversed(phonePath, pending);
    std::string resolved;  // phone path so far, "" for "/"
    int links = 0;
    while (!pending.empty()) {
        std::string part = pending.back();
        pending.pop_back();
        if (part == ".")
            continue;
        if (part == "..") {
            // ".." at the root leaves resolved empty, which keeps the walk inside rootDir.
            // Otherwise it drops the last part, so "/a/b" becomes "/a" and "/a" becomes "".
            if (!resolved.empty())
                resolved.erase(resolved.rfind('/'));
            continue;
        }
        std::string next = resolved + "/" + part;
        struct stat st {};
        // A missing entry counts as not a link, so a path to something not yet created still
        // resolves.
        bool isLink = ::lstat((rootDir + next).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
        if (!isLink || (pending.empty() && last == LastLink::Keep)) {
            resolved = next;
            continue;
        }
        if (++links > kMaxLinks)
            return "";
        // The buffer is larger than lstat's size. A result that fills it means the link changed in
        // between, and that is treated like a failed readlink.
        std::string target(size_t(st.st_size) + 256, '\0');
        ssize_t n = ::readlink((rootDir + next).c_str(), target.data(), target.size());
        if (n < 0 || size_t(n) >= target.size())
            return "";
        target.resize(size_t(n));
        // For a relative target, resolved is still the link's folder because next was not taken.
        // For example, link /a/l with target "../b" pushes "b" and "..", giving "/b".
        if (!target.empty() && target[0] == '/')
            resolved.clear();
        pushPartsReversed(target, pending);
    }
    return hostPathOf(rootDir, resolved.empty() ? "/" : resolved);
}

bool isShellProtected(const std::string& phonePath)
{
    auto under = [&](const std::string& folder) {
        // The prefix test includes the slash, so "/database" does not count as under "/data".
        return phonePath == folder || phonePath.rfind(folder + "/", 0) == 0;
    };
    // "/data" and "/data/local" themselves count as protected; only /data/local/tmp and everything
    // below it are open.
    return under("/data") && !under("/data/local/tmp");
}

std::string baseName(const std::string& path)
{
    // Trailing slashes are trimmed except for a lone "/". So "/a/b/" gives "b", "name" gives
    // "name", and "/" gives an empty string.
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string parentPath(const std::string& phonePath)
{
    size_t slash = phonePath.rfind('/');
    // Both a top-level entry such as "/a" and a path with no slash give "/".
    if (slash == std::string::npos || slash == 0)
        return "/";
    return phonePath.substr(0, slash);
}

}  // namespace phonesim
