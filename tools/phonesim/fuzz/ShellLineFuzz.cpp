// Fuzzes the phone shell's line parser: any bytes a host may send to the
// shell must parse or be refused, never crash.
#include "ShellParser.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string line(reinterpret_cast<const char*>(data), size);
    std::vector<phonesim::ShellPipeline> pipelines;
    std::string error;
    if (phonesim::parseShellLine(line, pipelines, &error)) {
        for (const auto& p : pipelines)
            if (p.commands.empty())
                __builtin_trap();
    }
    return 0;
}
