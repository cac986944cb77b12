#ifndef DATADISPLAYVIEWCONTROLLER_H
#define DATADISPLAYVIEWCONTROLLER_H

/* The results screen, made anew for every scan with the chosen category
 * mask. For now it only tells that the scan is on its way and offers
 * "Back"; the outline, the category views and the progress area come with
 * the scan results. */

#include "SvViewController.h"

class QLabel;
class QPushButton;

class DataDisplayViewController : public SvViewController {
    Q_OBJECT
public:
    explicit DataDisplayViewController(QWidget *parent = nullptr);
    void languageChanged() override;

    void initLeftListWithFlags(unsigned flags);
    unsigned flags() const { return flags_; }

private:
    unsigned flags_ = 0;
    QLabel *status_;
    QPushButton *back_;
};

#endif
