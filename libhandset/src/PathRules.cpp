#include "PathRules.h"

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

std::string ResourcePathFor(const std::string &programPath, const char *resource)
{
    std::string base = programPath;
    size_t last = base.rfind('/');
    if (last != std::string::npos && last > 0) {
        size_t second = base.rfind('/', last - 1);
        if (second != std::string::npos)
            base.resize(second);
    }
    return base + "/Resources/" + resource;
}

std::string ProgramPath()
{
    char path[1024];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        printf("_NSGetExecutablePath fail.....\n");
        return {};
    }
    path[n] = '\0';
    return path;
}

std::string ShippedResourcePath(const char *resource)
{
    std::string program = ProgramPath();
    std::string dealt = ResourcePathFor(program, resource);
    printf("Executable path is: %s\n", program.c_str());
    printf("Deal path is: %s\n", dealt.c_str());
    return dealt;
}

} // namespace handset
