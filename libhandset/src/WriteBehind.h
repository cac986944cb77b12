#ifndef HANDSET_WRITEBEHIND_H
#define HANDSET_WRITEBEHIND_H

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace handset {

/* Writes a stream of slices on a thread of its own, in the order they were
 * filled, while the caller fills the next ones. The slices are few and
 * small, so each is written while its bytes are still in the processor's
 * cache: gathering a large piece in memory first and writing it afterwards
 * costs a second trip through main memory.
 *
 * The caller fills Slot() and hands it over with Submit(). After a failed
 * write the rest are taken and dropped, so the caller never waits forever
 * for a slot; Failed() and Finish() tell. Without a thread to be had, each
 * slice is written in Submit() on the caller's thread. */
class WriteBehind {
public:
    using Write = std::function<bool(const char *data, size_t size)>;

    WriteBehind(Write write, size_t sliceSize, int slices);
    ~WriteBehind(); /* stops after the slice being written; drops the rest */
    WriteBehind(const WriteBehind &) = delete;
    WriteBehind &operator=(const WriteBehind &) = delete;

    /* Allocates the slices and starts the thread; false without memory. */
    bool Start();
    size_t SliceSize() const { return sliceSize_; }
    /* The next slice to fill; waits until the writer has freed one. */
    char *Slot();
    /* Hands the slot over with `size` bytes of it filled. */
    void Submit(size_t size);
    /* Bytes written so far, in order from the first. */
    int64_t Written() const;
    bool Failed() const;
    /* Waits until everything handed over is written; true when all was. */
    bool Finish();

private:
    void Run();
    void WriteOne(size_t index);

    Write write_;
    size_t sliceSize_;
    std::vector<std::unique_ptr<char[]>> slices_;
    std::vector<size_t> sizes_;
    size_t next_ = 0;    /* the slot the caller fills next */
    size_t queued_ = 0;  /* slots handed over and not yet written */
    int64_t written_ = 0;
    bool failed_ = false;
    bool stopping_ = false;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
};

} // namespace handset

#endif
