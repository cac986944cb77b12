/*
 * Pure string rules for turning phone paths into local names, checking that a path stays inside a
 * folder, numbering duplicate names and locating shipped resources beside the running program.
 * Only ProgramPath and ShippedResourcePath touch the system.
 */
#include "PathRules.h"
#include "HandsetTrace.h"

#include <limits.h>
#include <unistd.h>

#include <cstdio>

namespace handset {

std::string LocalNameOfPhonePath(const std::string &phonePath)
{
    size_t slash = phonePath.rfind('/');
    if (slash == std::string::npos)
        return {};
    std::string name = phonePath.substr(slash + 1);
    if (name == "." || name == "..")
        return {};
    return name;
}

bool IsLexicallyInside(const std::string &path, const std::string &folder)
{
    // At least one character must follow the folder and its '/'. For folder "/a", both "/a/" and
    // "/ab" fail here.
    if (path.size() <= folder.size() + 1 || path.compare(0, folder.size(), folder) != 0 ||
        path[folder.size()] != '/')
        return false;
    size_t start = folder.size() + 1;
    for (;;) {
        size_t slash = path.find('/', start);
        // Each component between slashes is checked. "/a/b//c" fails on the empty one between the
        // slashes, and a trailing '/' leaves an empty last component.
        std::string component = path.substr(start, slash == std::string::npos ? slash : slash - start);
        if (component.empty() || component == "." || component == "..")
            return false;
        if (slash == std::string::npos)
            return true;
        start = slash + 1;
    }
}

std::string NumberedName(const std::string &name, int number)
{
    std::string mark = " (" + std::to_string(number) + ")";
    size_t dot = name.rfind('.');
    // The dot == 0 case keeps a hidden name whole: (".profile", 2) gives ".profile (2)".
    if (dot == std::string::npos || dot == 0)
        return name + mark; /* no extension, or a hidden file's leading dot */
    return name.substr(0, dot) + mark + name.substr(dot);
}

std::string ResourcePathFor(const std::string &programPath, const char *resource)
{
    std::string base = programPath;
    size_t last = base.rfind('/');
    // The last > 0 test keeps "/prog" whole. For "/opt/app/bin/tool", second is the '/' before
    // "bin", giving "/opt/app/Resources/" plus the resource.
    if (last != std::string::npos && last > 0) {
        size_t second = base.rfind('/', last - 1);
        if (second != std::string::npos)
            base.resize(second);
    }
    return base + "/Resources/" + resource;
}

std::string ScannerResourceFor(const std::string &abi)
{
    /* The ABIs the phone programs are built for; any other answer (32-bit
     * x86, ARMv5 "armeabi", a missing property) has no scanner. */
    static const char *const kBuilt[] = {"arm64-v8a", "armeabi-v7a", "x86_64"};
    for (const char *built : kBuilt)
        if (abi == built)
            return abi + "/TestDisk";
    return {};
}

std::string ProgramPath()
{
    char path[1024];
    // readlink does not terminate its result, so one byte is kept for the '\0' added below; a
    // longer link is cut to 1023 bytes.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        handset::trace("_NSGetExecutablePath fail.....\n");
        return {};
    }
    path[n] = '\0';
    return path;
}

std::string ShippedResourcePath(const char *resource)
{
    std::string program = ProgramPath();
    std::string dealt = ResourcePathFor(program, resource);
    handset::trace("Executable path is: %s\n", program.c_str());
    handset::trace("Deal path is: %s\n", dealt.c_str());
    return dealt;
}

} // namespace handset
