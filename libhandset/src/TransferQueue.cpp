#include "TransferQueue.h"

#include <chrono>

namespace handset {

TransferQueue::TransferQueue(Handler handler) : handler_(std::move(handler)) {}

TransferQueue::~TransferQueue()
{
    Join();
}

void TransferQueue::Join()
{
    std::lock_guard<std::mutex> threadLock(threadMutex_);
    if (thread_.joinable())
        thread_.join();
}

void TransferQueue::Push(const std::string &phonePath)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(phonePath);
    }
    StartThreadIfIdle(false);
}

void TransferQueue::SetPaused(bool paused)
{
    std::lock_guard<std::mutex> lock(mutex_);
    paused_ = paused;
}

void TransferQueue::Drain()
{
    StartThreadIfIdle(true);
}

void TransferQueue::StartThreadIfIdle(bool requireQueued)
{
    std::lock_guard<std::mutex> threadLock(threadMutex_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (transferring_ || (requireQueued && (queue_.empty() || paused_)))
            return;
        /* Set here rather than in the thread, so a second push cannot start
         * a second thread before this one runs. */
        transferring_ = true;
    }
    if (thread_.joinable())
        thread_.join(); /* the previous thread has already cleared the flag */
    thread_ = std::thread(&TransferQueue::Run, this);
}

void TransferQueue::Run()
{
    for (;;) {
        std::string path;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            /* Checked and cleared under one lock: a path queued now either
             * is taken here or finds the flag clear and starts a thread. */
            if (queue_.empty() || paused_) {
                transferring_ = false;
                return;
            }
            path = std::move(queue_.front());
            queue_.pop_front();
        }
        if (!path.empty())
            handler_(path);
    }
}

void TransferQueue::WaitIdle()
{
    while (Transferring())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

bool TransferQueue::Transferring()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return transferring_;
}

size_t TransferQueue::Pending()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

} // namespace handset
