#ifndef NOAUTHORIZEDVIEWCONTROLLER_H
#define NOAUTHORIZEDVIEWCONTROLLER_H

/* The computer is not authorised: shows the phone's question and offers
 * "Show Again", which makes the phone ask once more. */

#include "SvViewController.h"

class QLabel;
class QPushButton;

class NoAuthorizedViewController : public SvViewController {
    Q_OBJECT
public:
    explicit NoAuthorizedViewController(QWidget *parent = nullptr);
    void languageChanged() override;

    QPushButton *showAgainButton() const { return showAgain_; }

private:
    QLabel *title_;
    QLabel *text_;
    QPushButton *showAgain_;
};

#endif
