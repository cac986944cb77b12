#ifndef HANDSET_SCREENKEEPER_H
#define HANDSET_SCREENKEEPER_H

/* Keeps the computer from idling into sleep while a device-side scan runs:
 * holds a logind idle/sleep inhibitor while started. Without a system bus
 * (or logind) it says so once and carries on without one. */

#include <mutex>

#include "handset/export.h"

class HANDSET_API ScreenKeeper {
public:
    static ScreenKeeper *sharedInstance();

    /* Does nothing when already started. */
    void Start();
    /* Releases the inhibitor; does nothing when not started. */
    void Stop();
    bool InStartStatus();

private:
    ScreenKeeper() = default;
    std::mutex mutex_;
    bool started_ = false;
    int inhibitorFd_ = -1;
    bool warned_ = false;
};

#endif
