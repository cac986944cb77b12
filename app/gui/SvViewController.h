#ifndef SV_VIEWCONTROLLER_H
#define SV_VIEWCONTROLLER_H

/* A screen of the main window. Screens that report to the shell call their
 * delegate; every delegate operation has a default that does nothing, so
 * a delegate implements only what it answers. */

#include <QWidget>

class QAbstractButton;

class SvShellDelegate {
public:
    virtual ~SvShellDelegate() = default;
    virtual void selectToRecoverBtnNextClicked(unsigned /*mask*/) {}
    virtual void enableUsbDebuggingBtnShowAgainClicked(QAbstractButton * /*button*/) {}
    virtual void dataDisplayBtnBackClicked() {}
    virtual void noRootBtnAdvancedRootClicked(QAbstractButton * /*button*/) {}
};

class SvViewController : public QWidget {
    Q_OBJECT
public:
    explicit SvViewController(QWidget *parent = nullptr);

    void setDelegate(SvShellDelegate *delegate) { delegate_ = delegate; }
    SvShellDelegate *delegate() const { return delegate_; }

    /* Sets every text again in the current language. */
    virtual void languageChanged() {}
    /* Called each time the screen becomes the current one. */
    virtual void willAppear() {}
    /* The scan has ended (category views of the results screen). */
    virtual void scanOver() {}

private:
    SvShellDelegate *delegate_ = nullptr;
};

#endif
