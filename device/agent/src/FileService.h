#ifndef AGENT_FILESERVICE_H
#define AGENT_FILESERVICE_H

#include <cstdint>
#include <map>
#include <string>

#include "PhonePath.h"

namespace agent {

// The open phone files of one connection, by the handle given to the host.
// Every operation returns 0 or the errno of the failure; nothing here ends
// the connection. Handles are never 0 and never shared between connections.
class FileService {
public:
    static constexpr size_t kMaxOpenFiles = 256;

    explicit FileService(const PhoneRoot &root) : root_(root) {}
    ~FileService();
    FileService(const FileService &) = delete;
    FileService &operator=(const FileService &) = delete;

    int open(const std::string &phonePath, const std::string &mode, uint32_t *handle);
    int close(uint32_t handle);
    // One read answer carries at most this much; the host asks for 16 MiB.
    static constexpr uint32_t kMaxReadBytes = 64u << 20;

    // The bytes a read of `count` at `position` yields (capped at
    // kMaxReadBytes, 0 at or past the end).
    int readableBytes(uint32_t handle, int64_t position, uint32_t count, uint64_t *bytes) const;
    // Reads up to `count` bytes at `position` into `out` (which it sizes).
    int read(uint32_t handle, int64_t position, uint32_t count, std::string &out);
    int write(uint32_t handle, int64_t position, const unsigned char *bytes, size_t count);
    int tell(uint32_t handle, int64_t *position);
    int seek(uint32_t handle, int64_t offset, uint32_t origin, int64_t *position);

    // open(2) flags of a stdio mode text ("r", "rb", "w+", "a", ...); false
    // for a text fopen would refuse.
    static bool flagsOfMode(const std::string &mode, int *flags);

    // The open file's descriptor, -1 for an unknown handle.
    int descriptorOf(uint32_t handle) const;

private:

    const PhoneRoot &root_;
    std::map<uint32_t, int> files_; // handle -> descriptor
    uint32_t nextHandle_ = 1;
};

} // namespace agent

#endif
