#ifndef NOROOTVIEWCONTROLLER_H
#define NOROOTVIEWCONTROLLER_H

/* The phone is not rooted: what was checked, and "Advanced Root", which
 * opens the page of an outside rooting tool. */

#include "SvViewController.h"

class QLabel;
class QPushButton;

class NoRootViewController : public SvViewController {
    Q_OBJECT
public:
    explicit NoRootViewController(QWidget *parent = nullptr);
    void languageChanged() override;
    void willAppear() override;

private:
    QLabel *deviceLabel_;
    QLabel *lines_[3];
    QPushButton *advancedRoot_;
};

#endif
