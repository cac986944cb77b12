#ifndef SV_REACHABILITY_H
#define SV_REACHABILITY_H

/* Whether the internet can be reached, and news when that changes. The
 * download manager takes one of these; the system's comes from Qt's
 * network information (its reachability feature). Without a backend the
 * network counts as reachable, and failures still arrive as errors. */

#include <functional>
#include <memory>

#include "SvExport.h"

class SV_API SvReachability {
public:
    using Listener = std::function<void(bool reachable)>;

    virtual ~SvReachability() = default;
    virtual bool isReachable() const = 0;
    /* The listener is called on the main thread on each change. */
    virtual void watch(Listener listener) = 0;

    /* The system's reachability; create on the main thread. */
    static std::unique_ptr<SvReachability> system();
};

/* Reachability set by hand: tests, or a platform without a backend. */
class SV_API SvManualReachability : public SvReachability {
public:
    bool isReachable() const override { return reachable_; }
    void watch(Listener listener) override { listener_ = std::move(listener); }
    /* Call on the main thread. */
    void setReachable(bool reachable);

private:
    bool reachable_ = true;
    Listener listener_;
};

#endif
