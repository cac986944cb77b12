/*
 * Runs media-item operations one at a time on a background worker and reports each finished item
 * to a delegate on the main thread. addTarget queues under a mutex, and start dispatches a worker
 * only if none is running. The worker drains the queue, then clears running_ and wakes
 * waitUntilIdle. Targets are held weakly, so items released in the meantime are skipped. The
 * factory keeps one shared runner per index.
 */
#include "grids/SvSingleThreadTask.h"

#include <map>

#include "platform/SvDebug.h"
#include "platform/SvDispatch.h"

SvSingleThreadTaskPtr SvSingleThreadTask::create()
{
    return SvSingleThreadTaskPtr(new SvSingleThreadTask);
}

SvSingleThreadTask::~SvSingleThreadTask() = default;

bool SvSingleThreadTask::isQueued(const SvMediaItem *key) const
{
    // The item in progress counts as queued, so painting it again does not queue it a second time.
    if (key == working_)
        return true;
    for (const Entry &entry : queue_) {
        if (entry.key == key)
            return true;
    }
    return false;
}

void SvSingleThreadTask::addTarget(const SvMediaItemPtr &target, Operation operation)
{
    if (!target)
        return;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // When the queue is full, only the newest kMaxWaiting − 1 entries stay, which leaves room
        // for this one; older requests are dropped.
        if (queue_.size() >= kMaxWaiting)
            queue_.erase(queue_.begin(), queue_.end() - (kMaxWaiting - 1));
        if (!isQueued(target.get()))
            queue_.push_back(Entry{target, target.get(), operation});
    }
    start();
}

void SvSingleThreadTask::start()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        // running_ is set under the lock, so at most one worker is dispatched at a time.
        if (running_ || queue_.empty())
            return;
        running_ = true;
    }
    // The worker holds a strong reference, which keeps the runner alive until the queue is empty.
    SvDispatch::background([self = shared_from_this()] { self->work(); });
}

void SvSingleThreadTask::work()
{
    for (;;) {
        Entry entry;
        SvMediaItemPtr target;
        {
            std::lock_guard<std::mutex> guard(lock_);
            // Cleared at each pass so that isQueued stops matching an item once its operation has
            // finished.
            working_ = nullptr;
            if (queue_.empty()) {
                running_ = false;
                idle_.notify_all();
                return;
            }
            entry = std::move(queue_.front());
            queue_.pop_front();
            target = entry.target.lock();
            if (target)
                working_ = entry.key;
        }
        if (!target || !entry.operation)
            continue; /* gone with its results, or nothing to do */
        try {
            ((*target).*entry.operation)();
        } catch (...) {
            // A throwing operation is logged and still announced, so its cell is redrawn all the
            // same.
            SV_LOG(QStringLiteral("a thumbnail operation failed"));
        }
        announce(target);
    }
}

void SvSingleThreadTask::announce(const SvMediaItemPtr &target)
{
    std::weak_ptr<SvSingleThreadTask> runner = weak_from_this();
    // Only a weak reference reaches the main thread; if the runner is gone or has no delegate, the
    // notice is dropped.
    SvDispatch::mainAsync([runner, target] {
        auto self = runner.lock();
        if (!self)
            return;
        SvSingleThreadTaskDelegate *receiver = self->delegate();
        if (receiver)
            receiver->oneIsDone(target);
    });
}

void SvSingleThreadTask::setDelegate(SvSingleThreadTaskDelegate *delegate)
{
    std::lock_guard<std::mutex> guard(lock_);
    delegate_ = delegate;
}

void SvSingleThreadTask::removeDelegate()
{
    setDelegate(nullptr);
}

void SvSingleThreadTask::detach(SvSingleThreadTaskDelegate *delegate)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (delegate_ != delegate)
        return;
    delegate_ = nullptr;
    // Also discards waiting work, but not the item in progress; a call from anything other than
    // the current delegate changes nothing.
    queue_.clear();
}

SvSingleThreadTaskDelegate *SvSingleThreadTask::delegate() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return delegate_;
}

std::vector<SvMediaItemPtr> SvSingleThreadTask::waitingTargets() const
{
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<SvMediaItemPtr> targets;
    targets.reserve(queue_.size());
    for (const Entry &entry : queue_)
        targets.push_back(entry.target.lock());
    return targets;
}

bool SvSingleThreadTask::isRunning() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return running_;
}

void SvSingleThreadTask::waitUntilIdle() const
{
    std::unique_lock<std::mutex> guard(lock_);
    // Waits for both an empty queue and a stopped worker; the worker notifies only when it finds
    // the queue empty.
    idle_.wait(guard, [this] { return !running_ && queue_.empty(); });
}

SvSingleThreadTaskPtr SvSingleThreadTaskFactory::createOneWithIndex(int index)
{
    static std::mutex lock;
    static std::map<int, SvSingleThreadTaskPtr> runners;
    std::lock_guard<std::mutex> guard(lock);
    // Entries are created on first request and never removed, so a runner outlives the views that
    // use it.
    SvSingleThreadTaskPtr &runner = runners[index];
    if (!runner)
        runner = SvSingleThreadTask::create();
    return runner;
}
