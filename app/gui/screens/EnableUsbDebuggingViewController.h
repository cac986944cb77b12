#ifndef ENABLEUSBDEBUGGINGVIEWCONTROLLER_H
#define ENABLEUSBDEBUGGINGVIEWCONTROLLER_H

/* USB debugging is off: the steps to switch it on, one tab per range of
 * Android versions. The button of the tab shown is the one disabled. */

#include <QStringList>

#include <array>

#include "SvViewController.h"

class QLabel;
class QPushButton;
class QStackedWidget;

class EnableUsbDebuggingViewController : public SvViewController {
    Q_OBJECT
public:
    explicit EnableUsbDebuggingViewController(QWidget *parent = nullptr);
    void languageChanged() override;

    /* Shows the tab "1" to "4". */
    void setCurrentIndex(const QString &tab);
    QString currentTab() const;

private:
    struct Tab {
        const char *button;
        QStringList steps;
    };
    static const std::array<Tab, 4> &tabs();

    QLabel *title_;
    std::array<QPushButton *, 4> buttons_{};
    QStackedWidget *pages_;
    std::array<QList<QLabel *>, 4> stepLabels_;
};

#endif
