// Fuzzes the reading of adb messages from the host: bytes written to a pipe
// are read back as messages until the reader refuses them.
#include "AdbMessage.h"

#include <cstddef>
#include <cstdint>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 60000)
        return 0;  // stays below the pipe's buffer so the write cannot block
    int fds[2];
    if (pipe(fds) != 0)
        return 0;
    phonesim::writeAll(fds[1], reinterpret_cast<const char*>(data), size);
    close(fds[1]);
    phonesim::AdbMessage message;
    while (phonesim::readAdbMessage(fds[0], message)) {
        phonesim::AdbHeader again =
            phonesim::encodeAdbHeader(message.command, message.arg0, message.arg1, message.data, true);
        if (again[12] != char(message.data.size() & 0xff))
            __builtin_trap();
    }
    close(fds[0]);
    return 0;
}
