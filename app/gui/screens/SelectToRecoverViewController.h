#ifndef SELECTTORECOVERVIEWCONTROLLER_H
#define SELECTTORECOVERVIEWCONTROLLER_H

/* The category screen: the phone, one box per category, a select-all box
 * and "Next", which hands the chosen mask to the delegate. The choice is
 * kept between visits. */

#include <array>

#include "SvViewController.h"

class QCheckBox;
class QLabel;
class QPushButton;

class SelectToRecoverViewController : public SvViewController {
    Q_OBJECT
public:
    explicit SelectToRecoverViewController(QWidget *parent = nullptr);
    void languageChanged() override;
    void willAppear() override;

    unsigned mask() const { return mask_; }

private:
    void categoryClicked();
    void selectAllClicked();
    void updateMask();

    unsigned mask_ = 255;
    QLabel *deviceLabel_;
    QLabel *prompt_;
    QCheckBox *selectAll_;
    std::array<QCheckBox *, 8> boxes_{};
    QPushButton *next_;
};

#endif
