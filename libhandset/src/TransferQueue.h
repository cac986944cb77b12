#ifndef HANDSET_TRANSFERQUEUE_H
#define HANDSET_TRANSFERQUEUE_H

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace handset {

/* First-in first-out queue of phone paths with one transfer thread at a
 * time. A path pushed while no thread runs starts one; the thread hands the
 * paths to `handler` in order until the queue is empty or the queue is
 * paused (it then finishes the current path and ends). A path is never left
 * queued without a thread unless the queue is paused. */
class TransferQueue {
public:
    using Handler = std::function<void(const std::string &phonePath)>;

    explicit TransferQueue(Handler handler);
    ~TransferQueue(); /* waits for the running thread */

    TransferQueue(const TransferQueue &) = delete;
    TransferQueue &operator=(const TransferQueue &) = delete;

    void Push(const std::string &phonePath);
    void SetPaused(bool paused);
    /* Starts a thread for paths left queued (after a pause), if none runs. */
    void Drain();
    /* Waits in steps of 20 ms while a transfer thread runs. */
    void WaitIdle();
    /* Waits for the last thread to end (the queue may still hold paths). */
    void Join();
    bool Transferring();
    size_t Pending();

private:
    void StartThreadIfIdle(bool requireQueued);
    void Run();

    Handler handler_;
    std::mutex mutex_; /* guards queue_, transferring_, paused_ */
    std::deque<std::string> queue_;
    bool transferring_ = false;
    bool paused_ = false;
    std::mutex threadMutex_; /* guards thread_ (starting and joining) */
    std::thread thread_;
};

} // namespace handset

#endif
