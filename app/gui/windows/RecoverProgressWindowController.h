#ifndef RECOVERPROGRESSWINDOWCONTROLLER_H
#define RECOVERPROGRESSWINDOWCONTROLLER_H

/* The modal window in front of a running export: "Recovering now, please
 * wait...", a bar with the percentage and "Cancel". The user cannot close
 * it; the export closes it when its work has ended. "Cancel" disables
 * itself and tells the delegate once. */

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class RecoverProgressWindowDelegate {
public:
    virtual ~RecoverProgressWindowDelegate() = default;
    virtual void recoverCancelled() {}
};

class RecoverProgressWindowController : public QDialog {
    Q_OBJECT
public:
    explicit RecoverProgressWindowController(QWidget *parent = nullptr);

    void setDelegate(RecoverProgressWindowDelegate *delegate) { delegate_ = delegate; }
    /* 0 percent, "Cancel" enabled. */
    void resetView();
    /* 0 to 100; the bar and the "%.1f %" label. */
    void updateProgress(double percent);
    /* The export's end: the only way the window closes. */
    void finish();
    void languageChanged();

protected:
    void closeEvent(QCloseEvent *event) override;

public Q_SLOTS:
    /* Escape and the window manager's close do nothing. */
    void reject() override {}

private:
    void cancelClicked();

    RecoverProgressWindowDelegate *delegate_ = nullptr;
    bool finishing_ = false;
    QLabel *waitLabel_;
    QProgressBar *bar_;
    QLabel *percentLabel_;
    QPushButton *cancel_;
};

#endif
