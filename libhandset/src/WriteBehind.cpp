/*
 * The slices form a ring. The caller fills Slot() at next_ and calls Submit(), which advances
 * next_ and raises queued_. The writer thread takes slices in the same ring order, starting from
 * index 0, and lowers queued_ after each. Both sides start at 0 and at most slices_.size() slices
 * are ever queued, so the writer's index is always the oldest queued slice. One mutex and one
 * condition variable carry every change, and failed_ stays set once a write fails.
 */
#include "WriteBehind.h"

#include <new>
#include <system_error>

namespace handset {

WriteBehind::WriteBehind(Write write, size_t sliceSize, int slices)
    : write_(std::move(write)), sliceSize_(sliceSize), slices_(static_cast<size_t>(slices)),
      sizes_(static_cast<size_t>(slices))
{
}

WriteBehind::~WriteBehind()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

bool WriteBehind::Start()
{
    for (auto &slice : slices_) {
        slice.reset(new (std::nothrow) char[sliceSize_]);
        if (!slice)
            return false;
    }
    try {
        thread_ = std::thread(&WriteBehind::Run, this);
    } catch (const std::system_error &) {
        /* Written on the caller's thread instead. */
    }
    return true;
}

char *WriteBehind::Slot()
{
    std::unique_lock<std::mutex> lock(mutex_);
    // Blocks while every slice is queued: with 3 slices all submitted, the caller waits until the
    // writer finishes the oldest.
    changed_.wait(lock, [this] { return queued_ < slices_.size(); });
    return slices_[next_].get();
}

void WriteBehind::Submit(size_t size)
{
    size_t index;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        index = next_;
        sizes_[index] = size;
        next_ = (next_ + 1) % slices_.size();
        queued_++;
    }
    // Without a writer thread the slice is written here at once, so queued_ is back to 0 before
    // Submit returns.
    if (thread_.joinable())
        changed_.notify_all();
    else
        WriteOne(index);
}

void WriteBehind::WriteOne(size_t index)
{
    bool failed;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        failed = failed_;
    }
    // Once failed, write_ is not called again, yet the slice still counts as handled below so
    // queued_ falls.
    const bool ok = failed || write_(slices_[index].get(), sizes_[index]);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!ok)
            failed_ = true;
        else if (!failed_)
            written_ += static_cast<int64_t>(sizes_[index]);
        queued_--;
    }
    changed_.notify_all();
}

void WriteBehind::Run()
{
    size_t index = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return queued_ > 0 || stopping_; });
            // Stopping wins over queued slices: the destructor's request returns here without
            // writing them.
            if (stopping_)
                return;
        }
        WriteOne(index);
        index = (index + 1) % slices_.size();
    }
}

int64_t WriteBehind::Written() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return written_;
}

bool WriteBehind::Failed() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
}

bool WriteBehind::Finish()
{
    std::unique_lock<std::mutex> lock(mutex_);
    // Returns at once when nothing is queued, still reporting any earlier failure.
    changed_.wait(lock, [this] { return queued_ == 0; });
    return !failed_;
}

} // namespace handset
