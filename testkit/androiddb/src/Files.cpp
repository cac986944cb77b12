/*
 * File-system helpers for tests. TempFolder makes a uniquely named directory under the system temp
 * path and removes it, with all its contents, on destruction. Fifo makes a named pipe and runs a
 * thread that records whether a reader ever had it open. readFile and writeFile move whole files
 * as byte strings.
 */
#include "androiddb/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace androiddb {

TempFolder::TempFolder(const std::string &prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

Fifo::Fifo(std::string path) : path_(std::move(path)) {
    if (mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    watcher_ = std::thread([this] {
        std::unique_lock<std::mutex> lock(lock_);
        // The loop wakes every 10 seconds, or at once when the destructor sets stopping_; the
        // predicate turning true ends it.
        while (!stop_.wait_for(lock, std::chrono::seconds(10), [this] { return stopping_; })) {
            // Succeeds only while a reader has the FIFO open.
            const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) continue;
            readerWaited_ = true;
            close(fd);
        }
    });
}

Fifo::~Fifo() {
    {
        // stopping_ is set under the lock so the watcher cannot miss it between testing the
        // predicate and waiting. The thread is joined before the pipe is removed.
        std::lock_guard<std::mutex> lock(lock_);
        stopping_ = true;
    }
    stop_.notify_all();
    watcher_.join();
    std::remove(path_.c_str());
}

std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    // A file that cannot be opened yields an empty string.
    all << in.rdbuf();
    return all.str();
}

void writeFile(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace androiddb
