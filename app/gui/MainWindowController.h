#ifndef MAINWINDOWCONTROLLER_H
#define MAINWINDOWCONTROLLER_H

/* The main window and the guided flow: one screen at a time fills the
 * window, chosen by the phone's connection status; the category screen
 * starts a scan on the results screen. Screens are made on first use and
 * kept, except the results screen, which is made anew for every scan. */

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "SvShellLogic.h"
#include "SvViewController.h"
#include "online/SvUpdateFlow.h"

class DataDisplayViewController;
class QAbstractAnimation;
class QAction;
class QActionGroup;
class QMenu;
class SvAboutWindow;
class SvFeedbackWindowController;
class SvUpdateWindowController;
class SvObservation;
class UnrecognizedWindow;

class MainWindowController : public QMainWindow, public SvShellDelegate, public SvUpdateDelegate {
    Q_OBJECT
public:
    explicit MainWindowController(QWidget *parent = nullptr);
    ~MainWindowController() override;

    /* The status handler; any thread. */
    void connectStateChanged(unsigned status);
    void updateCurrentViewController();
    void setCurrentViewController(int index);
    void languageChanged();

    SvViewController *currentViewController() const { return current_; }
    std::optional<SvScreen> currentScreen() const;
    /* The kept screen of an index (the results screen of the last scan for
     * 3); none before its first use. */
    SvViewController *screen(int index) const;
    unsigned deviceStatus() const;
    unsigned flagsScan() const { return flagsScan_; }

    /* Start-up once the event loop runs, and the end of the program. */
    void applicationDidFinishLaunching();
    void applicationWillTerminate();
    void checkVersionFirstStart();
    /* The start-up check's answer: offers the update unless the user chose
     * to ignore that version. Its errors are not shown. */
    void needUpdateToVersion(const QString &version, const QList<SvStyledRun> &info) override;

    /* The updater behind the start-up check and the update window; tests
     * answer it themselves. */
    void setUpdateActions(SvUpdateActions actions) { updateActions_ = std::move(actions); }

    /* Starts the scan of `mask` reporting to `screen`; without one, the
     * results screen is shown and no scan runs. */
    using ScanStarter = std::function<void(unsigned mask, DataDisplayViewController *screen)>;
    void setScanStarter(ScanStarter starter) { scanStarter_ = std::move(starter); }

    /* Screens switch at once instead of sliding (tests, screenshots). */
    void setAnimated(bool animated) { animated_ = animated; }

    void showAboutWindow();
    void showUnrecognizedWindow();
    /* "Check for update": the update window, checking. */
    void showUpdateWindow();
    void showFeedbackWindow();
    SvUpdateWindowController *updateWindow() const { return update_; }
    SvFeedbackWindowController *feedbackWindow() const;

    // SvShellDelegate
    void selectToRecoverBtnNextClicked(unsigned mask) override;
    void enableUsbDebuggingBtnShowAgainClicked(QAbstractButton *button) override;
    void dataDisplayBtnBackClicked() override;
    void noRootBtnAdvancedRootClicked(QAbstractButton *button) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void statusChangedOnMain(unsigned status);
    SvViewController *makeScreen(int index);
    void slideIn(SvViewController *next, SvViewController *previous, bool fromRight);
    void finishSlide();

    QWidget *contentArea_;
    std::array<QPointer<SvViewController>, SvScreenCount> screens_{};
    QPointer<SvViewController> current_;
    QPointer<SvViewController> leaving_;
    QPointer<QAbstractAnimation> slide_;
    bool animated_ = true;
    /* The last status, shared with the posting threads, which may still
     * deliver one while the controller goes away. */
    struct StatusShared;
    std::shared_ptr<StatusShared> status_;
    static void handleStatus(const std::shared_ptr<StatusShared> &shared, unsigned status);
    unsigned flagsScan_ = 255;
    ScanStarter scanStarter_;

    SvAboutWindow *about_ = nullptr;
    UnrecognizedWindow *unrecognized_ = nullptr;
    SvUpdateActions updateActions_ = SvUpdateActions::shared();
    SvUpdateWindowController *update_ = nullptr;
    /* Made anew for each feedback, so a sent one leaves no text behind. */
    QPointer<SvFeedbackWindowController> feedbackWindow_;

    QMenu *appMenu_ = nullptr;
    QMenu *languageMenu_ = nullptr;
    QMenu *windowMenu_ = nullptr;
    QMenu *helpMenu_ = nullptr;
    QActionGroup *languages_ = nullptr;
    QAction *aboutAction_ = nullptr;
    QAction *preferences_ = nullptr;
    QAction *quit_ = nullptr;
    QAction *minimize_ = nullptr;
    QAction *zoom_ = nullptr;
    QAction *fullScreen_ = nullptr;
    QAction *help_ = nullptr;
    QAction *feedback_ = nullptr;
    QAction *checkForUpdate_ = nullptr;

    std::unique_ptr<SvObservation> connectObservation_;
    std::unique_ptr<SvObservation> languageObservation_;
};

#endif
