#ifndef FAILEDDETECTDEVICEVIEWCONTROLLER_H
#define FAILEDDETECTDEVICEVIEWCONTROLLER_H

/* Preparing the phone failed: what the user can try. "Retry" restarts the
 * adb server; the screen is left when a new status arrives. */

#include "SvViewController.h"

class QLabel;

class FailedDetectDeviceViewController : public SvViewController {
    Q_OBJECT
public:
    explicit FailedDetectDeviceViewController(QWidget *parent = nullptr);
    void languageChanged() override;

private:
    void retry();

    QLabel *heading_;
    QLabel *intro_;
    QLabel *clickText_;
    QLabel *retryLink_;
    QLabel *steps_[3];
};

#endif
