#ifndef SV_DISPATCH_H
#define SV_DISPATCH_H

/* Where work runs. The background queue is a thread pool for long work
 * (listening, status loop, scan stages); the main queue is the Qt main
 * thread, reached either by a synchronous hand-over or by an asynchronous
 * post. Without a QCoreApplication there is no main queue: both hand-overs
 * then run the work at once on the calling thread. */

#include <functional>

#include "SvExport.h"

class SV_API SvDispatch {
public:
    using Work = std::function<void()>;

    /* Queues work on the background pool; returns at once. */
    static void background(Work work);

    /* Runs work on the main thread and returns when it has run; inline when
     * already on the main thread. */
    static void mainSync(const Work &work);

    /* Queues work on the main thread; returns at once. */
    static void mainAsync(Work work);

    static bool isMainThread();

    /* Waits until every queued background task has ended (tests, exit). */
    static void waitForBackground();
};

#endif
