#ifndef SV_SINGLETHREADTASK_H
#define SV_SINGLETHREADTASK_H

/* A serial background runner for thumbnail work: one worker thread at a
 * time works its queue oldest first, and each finished entry is announced
 * to the delegate on the main thread.
 *
 * The queue is bounded: adding to a queue of 31 or more entries first
 * keeps only its 30 newest, so fast scrolling never piles up work for
 * cells that have long left the screen. A dropped item keeps
 * thumbProcessed false and is queued again when its cell is drawn again.
 *
 * The queue holds its items weakly: an item whose results are gone (the
 * results screen was closed) is skipped without being touched. The entry
 * being worked holds its item until the work and its announcement end. */

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "results/SvMediaItem.h"

class SvSingleThreadTaskDelegate {
public:
    virtual ~SvSingleThreadTaskDelegate() = default;
    /* An entry's operation has returned (main thread). */
    virtual void oneIsDone(const SvMediaItemPtr & /*target*/) {}
};

class SvSingleThreadTask : public std::enable_shared_from_this<SvSingleThreadTask> {
public:
    /* The operation run on a target; a null one is not offered by the
     * target and the entry is skipped without an announcement. */
    using Operation = void (SvMediaItem::*)();

    /* The queue length past which adding drops the oldest entries. */
    static constexpr std::size_t kMaxWaiting = 31;

    static std::shared_ptr<SvSingleThreadTask> create();
    ~SvSingleThreadTask();

    /* Queues the operation on the target unless the target is already
     * waiting or being worked, and starts the worker when idle. */
    void addTarget(const SvMediaItemPtr &target, Operation operation);
    void start();

    /* Delegate changes and announcements happen on the main thread. */
    void setDelegate(SvSingleThreadTaskDelegate *delegate);
    void removeDelegate();
    /* A view going away: when it is still the delegate, the delegate is
     * cleared and the waiting entries are dropped (the entry being worked
     * finishes unannounced). A view that a newer one replaced already
     * leaves the runner alone. */
    void detach(SvSingleThreadTaskDelegate *delegate);
    SvSingleThreadTaskDelegate *delegate() const;

    /* The waiting items, oldest first (expired ones as null). */
    std::vector<SvMediaItemPtr> waitingTargets() const;
    bool isRunning() const;
    /* Blocks until the worker has stopped with an empty queue (tests and
     * benchmarks; never on the main thread while announcements are due,
     * they are not needed for the worker to stop). */
    void waitUntilIdle() const;

private:
    struct Entry {
        std::weak_ptr<SvMediaItem> target;
        const SvMediaItem *key = nullptr; /* identity for de-duplication; never dereferenced */
        Operation operation = nullptr;
    };

    SvSingleThreadTask() = default;
    void work();
    bool isQueued(const SvMediaItem *key) const;
    void announce(const SvMediaItemPtr &target);

    mutable std::mutex lock_;
    mutable std::condition_variable idle_;
    std::deque<Entry> queue_;
    const SvMediaItem *working_ = nullptr;
    bool running_ = false;
    SvSingleThreadTaskDelegate *delegate_ = nullptr;
};
using SvSingleThreadTaskPtr = std::shared_ptr<SvSingleThreadTask>;

/* The process-wide runners, one per index, made on first request; they
 * live as long as the process, so a later scan's view of the same kind
 * takes over the same runner. */
class SvSingleThreadTaskFactory {
public:
    /* Indexes used by the grids. */
    enum Index { Gallery = 0, Attachments = 1, Videos = 2 };

    static SvSingleThreadTaskPtr createOneWithIndex(int index);
};

#endif
