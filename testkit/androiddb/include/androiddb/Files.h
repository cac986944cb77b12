// Temporary folders and hostile files for tests that write databases.
#ifndef ANDROIDDB_FILES_H
#define ANDROIDDB_FILES_H

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace androiddb {

// A fresh folder under the system's temporary folder, removed with its
// content by the destructor.
class TempFolder {
public:
    explicit TempFolder(const std::string &prefix = "androiddb");
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const std::string &path() const { return path_; }
    // The path of `name` inside the folder.
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A FIFO that a reader must pass over without waiting for a writer. Should
// a reader still wait in open() after ten seconds, the FIFO is opened for
// writing and closed, which lets it go on: the test then fails on
// readerWaited() instead of hanging.
class Fifo {
public:
    explicit Fifo(std::string path);
    ~Fifo();
    const std::string &path() const { return path_; }
    bool readerWaited() const { return readerWaited_; }

private:
    std::string path_;
    std::mutex lock_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::atomic<bool> readerWaited_{false};
    std::thread watcher_;
};

std::string readFile(const std::string &path);
void writeFile(const std::string &path, const std::string &bytes);

}  // namespace androiddb

#endif
