#ifndef SV_CSVANDELEGATE_H
#define SV_CSVANDELEGATE_H

/* The one adapter from the device core's scan delegate to the
 * application's current scan target. */

#include <QMutex>

#include <memory>

#include "device/SvAndRecover.h"
#include "handset/AnRecover.h"

class CSvAnDelegate : public AnDelegate {
public:
    static CSvAnDelegate &shared();

    void setTarget(std::shared_ptr<SvRecoverTarget> target);
    void OnFind(const char *localPath, FindType type) override;
    void OnError(int code) override;

private:
    std::shared_ptr<SvRecoverTarget> target() const;

    mutable QMutex mutex_;
    std::shared_ptr<SvRecoverTarget> target_;
};

#endif
