#ifndef NOCONNECTVIEWCONTROLLER_H
#define NOCONNECTVIEWCONTROLLER_H

/* No phone: asks the user to attach one; the cable's plug moves up and
 * down, switched on and off every 3 seconds. */

#include "SvViewController.h"

class QLabel;
class QPropertyAnimation;
class QTimer;

class NoConnectViewController : public SvViewController {
    Q_OBJECT
public:
    explicit NoConnectViewController(QWidget *parent = nullptr);
    void languageChanged() override;

Q_SIGNALS:
    /* The "Device is connected but unrecognized" link. */
    void unrecognizedClicked();

protected:
    /* The plug moves only while the screen is shown. */
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void toggleMovement();

    QLabel *heading_;
    QLabel *text_;
    QLabel *plug_;
    QLabel *link_;
    QPropertyAnimation *movement_;
    QTimer *switcher_;
};

#endif
