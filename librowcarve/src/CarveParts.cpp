#include "CarveParts.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace rowcarve {

std::vector<CarveParts::Range> CarveParts::split(int64_t first, int64_t length, const CarveOptions &options) {
    const int64_t span = length - first;
    const int64_t partBytes = options.minPartBytes > 0 ? options.minPartBytes : 1;
    int64_t parts = span / partBytes;
    const unsigned cores = std::thread::hardware_concurrency();
    const int64_t limit = options.maxParts > 0 ? options.maxParts : cores == 0 ? 1 : (cores < 8 ? cores : 8);
    if (parts > limit) parts = limit;
    if (parts < 1 || span <= 0) parts = 1;
    std::vector<Range> ranges;
    for (int64_t i = 0; i < parts; ++i)
        ranges.push_back(Range{first + span * i / parts, first + span * (i + 1) / parts});
    return ranges;
}

namespace {

// Threads that carve parts, started once and kept: a carve of a small file
// should not pay for starting threads. run() may be called from several
// threads at once; each call waits for its own parts only.
class PartThreads {
public:
    static PartThreads &shared() {
        // Never destroyed: its threads wait for work until the process ends.
        static PartThreads *threads = new PartThreads();
        return *threads;
    }

    void run(size_t parts, const std::function<void(size_t)> &work) {
        Batch batch{&work, parts - 1, {}};
        {
            std::lock_guard<std::mutex> lock(mutex_);
            startThreads(parts - 1);
            for (size_t i = 1; i < parts; ++i) queue_.push_back(Task{&batch, i});
        }
        wake_.notify_all();
        work(0);
        // Parts no thread has taken yet run here.
        while (true) {
            Task task{};
            {
                std::lock_guard<std::mutex> lock(mutex_);
                auto mine = std::find_if(queue_.begin(), queue_.end(), [&](const Task &t) { return t.batch == &batch; });
                if (mine == queue_.end()) break;
                task = *mine;
                queue_.erase(mine);
            }
            execute(task);
        }
        std::unique_lock<std::mutex> lock(mutex_);
        batch.done.wait(lock, [&] { return batch.remaining == 0; });
    }

private:
    struct Batch {
        const std::function<void(size_t)> *work;
        size_t remaining;
        std::condition_variable done;
    };
    struct Task {
        Batch *batch;
        size_t index;
    };

    // Called with the mutex held.
    void startThreads(size_t wanted) {
        const unsigned cores = std::thread::hardware_concurrency();
        const size_t limit = cores > 1 ? (cores - 1 < 7 ? cores - 1 : 7) : 1;
        while (started_ < wanted && started_ < limit) {
            try {
                std::thread(&PartThreads::serve, this).detach();
            } catch (const std::system_error &) {
                break;  // the calling thread runs what is left
            }
            ++started_;
        }
    }

    void serve() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (true) {
            wake_.wait(lock, [&] { return !queue_.empty(); });
            const Task task = queue_.front();
            queue_.pop_front();
            lock.unlock();
            execute(task);
            lock.lock();
        }
    }

    void execute(const Task &task) {
        (*task.batch->work)(task.index);
        std::lock_guard<std::mutex> lock(mutex_);
        if (--task.batch->remaining == 0) task.batch->done.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> queue_;
    size_t started_ = 0;
};

}  // namespace

void CarveParts::run(size_t parts, const std::function<void(size_t)> &work) {
    if (parts <= 1) {
        if (parts == 1) work(0);
        return;
    }
    PartThreads::shared().run(parts, work);
}

}  // namespace rowcarve
