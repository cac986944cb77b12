// The agent's request loop fed with arbitrary bytes, as one connection: the
// first byte picks the channel (files or media). A phone root in a temporary
// folder holds a database, media files and a symlink pointing outside.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "RequestHandler.h"

namespace {

class InputStream final : public agent::ByteStream {
public:
    InputStream(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    bool readExact(void *out, size_t count) override {
        if (size_ - at_ < count)
            return false;
        std::memcpy(out, data_ + at_, count);
        at_ += count;
        return true;
    }
    bool write(const void *, size_t, const void *, size_t) override { return true; }

private:
    const uint8_t *data_;
    size_t size_;
    size_t at_ = 0;
};

// The phone root, made once; removed when the fuzzer exits.
const std::string &phoneRoot() {
    static const std::string *shared = [] {
        namespace fs = std::filesystem;
        char pattern[] = "/tmp/agent-fuzz-XXXXXX";
        const std::string root = mkdtemp(pattern);
        fs::create_directories(root + "/data/data/app/databases");
        fs::create_directories(root + "/sdcard/DCIM/.thumbnails");
        fs::create_directories(root + "/sdcard/Movies");
        std::ofstream(root + "/data/data/app/databases/a.db") << "SQLite format 3";
        std::ofstream(root + "/sdcard/DCIM/a.jpg") << "jpeg";
        std::ofstream(root + "/sdcard/DCIM/.thumbnails/a.jpg") << "thumb";
        std::ofstream(root + "/sdcard/Movies/m.mp4") << std::string("\0\0\0\x10moovxxxxxxxx", 16);
        fs::create_symlink("/etc", root + "/sdcard/escape");
        std::atexit([] { std::filesystem::remove_all(phoneRoot()); });
        return new std::string(root);
    }();
    return *shared;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const agent::Channel channel = (data[0] & 1) ? agent::Channel::Media : agent::Channel::Files;
    InputStream stream(data + 1, size - 1);
    // A fresh media index per input keeps runs independent of each other.
    agent::AgentContext context(phoneRoot());
    agent::serveConnection(stream, channel, context);
    return 0;
}
