// The transfer queue: one thread at a time, paths in order, pause ends the
// thread after its current path, and no queued path is ever left behind.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TransferQueue.h"

namespace {

/* Records handled paths; can hold the handler on a path until released. */
class Recorder {
public:
    // inFlight_ is raised first, so a second concurrent Handle sees 2 and fails; the path is
    // recorded and waiters woken before any hold.
    void Handle(const std::string &path)
    {
        int inFlight = ++inFlight_;
        EXPECT_EQ(inFlight, 1) << "two transfer threads at once";
        {
            std::unique_lock<std::mutex> lock(mutex_);
            handled_.push_back(path);
            cv_.notify_all();
            // Blocks while this path is the held one; Release clears holdOn_ and wakes it.
            cv_.wait(lock, [&] { return path != holdOn_; });
        }
        --inFlight_;
    }
    // Must be called before the path is pushed for the handler to stop on it.
    void HoldOn(const std::string &path)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        holdOn_ = path;
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        holdOn_.clear();
        cv_.notify_all();
    }
    // Returns once at least count paths were handled; Handle's notify_all wakes it.
    void WaitHandled(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [&] { return handled_.size() >= count; });
    }
    std::vector<std::string> Handled()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return handled_;
    }

private:
    std::atomic<int> inFlight_{0};
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::string> handled_;
    std::string holdOn_;
};

struct TransferQueueTest : ::testing::Test {
    Recorder recorder;
    // Each path the queue handles goes to the recorder on the queue's own thread.
    handset::TransferQueue queue{[this](const std::string &p) { recorder.Handle(p); }};
};

// Holding "/r/a.jpg" keeps the thread busy while three pushes arrive behind it; the empty one is
// never handled.
TEST_F(TransferQueueTest, HandlesPathsOnceInArrivalOrderSkippingEmptyOnes)
{
    recorder.HoldOn("/r/a.jpg");
    queue.Push("/r/a.jpg");
    recorder.WaitHandled(1);
    queue.Push("");
    queue.Push("/r/b.mp4");
    queue.Push("/r/c");
    EXPECT_TRUE(queue.Transferring());
    recorder.Release();
    queue.WaitIdle();
    EXPECT_EQ(recorder.Handled(), (std::vector<std::string>{"/r/a.jpg", "/r/b.mp4", "/r/c"}));
    EXPECT_EQ(queue.Pending(), 0u);
}

// Paused while "/r/1" is held: after release only "/r/1" is handled and two paths wait. A push
// while still paused only queues; after resuming, one push hands over all five in arrival order.
TEST_F(TransferQueueTest, PauseEndsThreadAfterCurrentFileAndNextPushDrainsInOrder)
{
    recorder.HoldOn("/r/1");
    queue.Push("/r/1");
    recorder.WaitHandled(1);
    queue.SetPaused(true);
    queue.Push("/r/2");
    queue.Push("/r/3");
    recorder.Release();
    queue.WaitIdle();
    EXPECT_EQ(recorder.Handled(), std::vector<std::string>{"/r/1"});
    EXPECT_EQ(queue.Pending(), 2u);

    queue.Push("/r/4"); /* still paused: queued, nothing handled */
    queue.WaitIdle();
    EXPECT_EQ(recorder.Handled().size(), 1u);

    queue.SetPaused(false);
    queue.Push("/r/5");
    queue.WaitIdle();
    EXPECT_EQ(recorder.Handled(),
              (std::vector<std::string>{"/r/1", "/r/2", "/r/3", "/r/4", "/r/5"}));
}

// Drain while paused handles nothing; after resuming it handles the waiting paths without any new
// push.
TEST_F(TransferQueueTest, DrainTakesPathsLeftByAPauseOnlyWhenResumed)
{
    queue.SetPaused(true);
    queue.Push("/r/1");
    queue.Push("/r/2");
    queue.WaitIdle();
    queue.Drain();
    queue.WaitIdle();
    EXPECT_TRUE(recorder.Handled().empty());

    queue.SetPaused(false);
    queue.Drain();
    queue.WaitIdle();
    EXPECT_EQ(recorder.Handled(), (std::vector<std::string>{"/r/1", "/r/2"}));
}

// Pushes from one thread, yielding now and then so some land as a worker thread is ending; all
// 3000 must be handled in push order.
TEST_F(TransferQueueTest, PathPushedWhileThreadEndsIsNeverLeftBehind)
{
    /* Pushes land just as threads finish: every path must be handled. */
    const int kPaths = 3000;
    for (int i = 0; i < kPaths; i++) {
        queue.Push("/r/" + std::to_string(i));
        if (i % 7 == 0)
            std::this_thread::yield();
    }
    queue.WaitIdle();
    std::vector<std::string> handled = recorder.Handled();
    ASSERT_EQ(handled.size(), static_cast<size_t>(kPaths));
    for (int i = 0; i < kPaths; i++)
        ASSERT_EQ(handled[i], "/r/" + std::to_string(i));
}

} // namespace
