/*
 * Main window that shows one screen per device status, slides between screens, and opens the
 * about, unrecognized-device, update and feedback windows. Connection-status notifications arrive
 * on the posting thread. handleStatus stores the status in a shared atomic and posts all widget
 * work to the main thread through a QPointer, so a destroyed controller is skipped. Screens are
 * created on first use and cached in screens_. The results screen is the exception: it is rebuilt
 * on each visit and deleted once slid away. languageChanged re-titles the menus and forwards to
 * the current screen and every open window, and each screen switch calls it.
 */
#include "MainWindowController.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScreen>
#include <QUrl>

#include "SvImages.h"
#include "SvMessageBox.h"
#include "SvUrlOpener.h"
#include "device/SvAndDeviceInfo.h"
#include "device/SvConnectState.h"
#include "device/SvHandset.h"
#include "online/SvWebLog.h"
#include "platform/SvCommon.h"
#include "platform/SvConfig.h"
#include "platform/SvDebug.h"
#include "platform/SvDispatch.h"
#include "platform/SvNotificationCenter.h"
#include "platform/SvUserDefaults.h"
#include "screens/DataDisplayViewController.h"
#include "screens/EnableUsbDebuggingViewController.h"
#include "screens/FailedDetectDeviceViewController.h"
#include "screens/NoAuthorizedViewController.h"
#include "screens/NoConnectViewController.h"
#include "screens/NoRootViewController.h"
#include "screens/SelectToRecoverViewController.h"
#include "windows/SvAboutWindow.h"
#include "windows/SvFeedbackWindowController.h"
#include "windows/SvUpdateWindowController.h"
#include "windows/UnrecognizedWindow.h"

namespace {

// Both the minimum and the initial window size.
constexpr QSize kWindowSize(1020, 660);
constexpr int kSlideMs = 300;

struct LanguageItem {
    int identifier;
    const char *name; /* each language in its own words */
};
constexpr LanguageItem kLanguages[] = {
    {SvLanguageEnglish, "English"},       {SvLanguageGerman, "Deutsch"},
    {SvLanguageSpanish, "Español"},       {SvLanguageFrench, "Français"},
    {SvLanguageJapanese, "日本語"},       {SvLanguagePortuguese, "Português"},
    {SvLanguageRussian, "Русский"},
};

/* Usage events of the application's start and end. */
constexpr int kEventLaunched = 10201;
// These two events are sent at launch and at termination.
constexpr int kEventTerminated = 10202;

} // namespace

// Shared with the status observer's lambda so it can outlive the controller. deviceStatus is
// atomic because it is written on the posting thread.
struct MainWindowController::StatusShared {
    std::atomic<unsigned> deviceStatus{SvConnectNoDevice};
    QPointer<MainWindowController> controller; /* dereferenced on the main thread only */
};

MainWindowController::MainWindowController(QWidget *parent)
    : QMainWindow(parent)
    , status_(std::make_shared<StatusShared>())
{
    // Posted main-thread tasks reach the window through this pointer; it becomes null once the
    // controller is destroyed.
    status_->controller = this;
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Phone Salvage"));
    setWindowIcon(SvImages::icon(QStringLiteral("phone_salvage")));
    setMinimumSize(kWindowSize);
    resize(kWindowSize);
    contentArea_ = new QWidget(this);
    contentArea_->setObjectName(QStringLiteral("contentArea"));
    // Lets eventFilter keep the current screen filling the content area on resize.
    contentArea_->installEventFilter(this);
    setCentralWidget(contentArea_);
    buildMenus();

    // The window starts on the no-connect screen, matching the initial SvConnectNoDevice status.
    setCurrentViewController(SvScreenNoConnect);
    // The lambda captures only the shared state, not this, because it runs on the posting thread.
    connectObservation_ = std::make_unique<SvObservation>(
        SvConnectStateChanged, SvDelivery::PostingThread, [shared = status_](const SvNotification &n) {
            handleStatus(shared, n.userInfo.value(QLatin1String(SvConnectStatusKey)).toUInt());
        });
    // Delivered on the main thread and captures this, so it is reset in the destructor before the
    // members it touches go away.
    languageObservation_ = std::make_unique<SvObservation>(SvLanguageChanged, SvDelivery::MainThread,
                                                           [this](const SvNotification &) { languageChanged(); });
}

MainWindowController::~MainWindowController()
{
    /* No status may reach a controller being torn down. */
    connectObservation_.reset();
    languageObservation_.reset();
    // Unregisters this window from the update actions when a forget callback was provided.
    if (updateActions_.forget)
        updateActions_.forget(this);
}

void MainWindowController::buildMenus()
{
    // Actions start with empty text; languageChanged fills in every title.
    auto addAction = [this](QMenu *menu, const char *objectName, auto slot) {
        QAction *action = menu->addAction(QString());
        action->setObjectName(QLatin1String(objectName));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };

    appMenu_ = menuBar()->addMenu(QString());
    appMenu_->setObjectName(QStringLiteral("menuApplication"));
    aboutAction_ = addAction(appMenu_, "actionAbout", [this] { showAboutWindow(); });
    /* No setting is offered yet. */
    preferences_ = addAction(appMenu_, "actionPreferences", [] {});
    preferences_->setEnabled(false);
    appMenu_->addSeparator();
    quit_ = addAction(appMenu_, "actionQuit", [this] { close(); });
    quit_->setShortcut(QKeySequence::Quit);

    languageMenu_ = menuBar()->addMenu(QString());
    languageMenu_->setObjectName(QStringLiteral("menuLanguage"));
    // Exclusive, so checking one language unchecks the others.
    languages_ = new QActionGroup(this);
    languages_->setExclusive(true);
    for (const LanguageItem &item : kLanguages) {
        QAction *action = languageMenu_->addAction(QString::fromUtf8(item.name));
        action->setObjectName(QStringLiteral("language_%1").arg(item.identifier));
        action->setData(item.identifier);
        action->setCheckable(true);
        languages_->addAction(action);
        const int identifier = item.identifier;
        // Only asks for the new language; the menu checks are updated later by languageChanged
        // through the SvLanguageChanged observation.
        connect(action, &QAction::triggered, this, [identifier] { SvCommon::setLanguage(identifier); });
    }

    windowMenu_ = menuBar()->addMenu(QString());
    windowMenu_->setObjectName(QStringLiteral("menuWindow"));
    minimize_ = addAction(windowMenu_, "actionMinimize", [this] { showMinimized(); });
    // Toggles between maximized and normal on each trigger.
    zoom_ = addAction(windowMenu_, "actionZoom", [this] { isMaximized() ? showNormal() : showMaximized(); });
    fullScreen_ = addAction(windowMenu_, "actionFullScreen",
                            [this] { isFullScreen() ? showNormal() : showFullScreen(); });
    fullScreen_->setShortcut(QKeySequence::FullScreen);

    helpMenu_ = menuBar()->addMenu(QString());
    helpMenu_->setObjectName(QStringLiteral("menuHelp"));
    help_ = addAction(helpMenu_, "actionHelp",
                      [] { SvUrlOpener::open(SvConfig::config(QStringLiteral("Url_Help")).toUrl()); });
    help_->setShortcut(QKeySequence::HelpContents);
    feedback_ = addAction(helpMenu_, "actionFeedback", [this] { showFeedbackWindow(); });
    checkForUpdate_ = addAction(helpMenu_, "actionCheckForUpdate", [this] { showUpdateWindow(); });
}

// The application menu title is fixed text; every other title goes through SvTr. The checked
// language is the one whose data equals SvCommon::languageId().
void MainWindowController::languageChanged()
{
    appMenu_->setTitle(QStringLiteral("Phone Salvage"));
    aboutAction_->setText(SvTr("About Phone Salvage"));
    preferences_->setText(SvTr("Preferences..."));
    quit_->setText(SvTr("Quit Phone Salvage"));
    languageMenu_->setTitle(SvTr("Language"));
    for (QAction *action : languages_->actions())
        action->setChecked(action->data().toInt() == SvCommon::languageId());
    windowMenu_->setTitle(SvTr("Window"));
    minimize_->setText(SvTr("Minimize"));
    zoom_->setText(SvTr("Zoom"));
    fullScreen_->setText(SvTr("Enter Full Screen"));
    helpMenu_->setTitle(SvTr("Help"));
    help_->setText(SvTr("Phone Salvage Help"));
    feedback_->setText(SvTr("Feedback"));
    checkForUpdate_->setText(SvTr("Check for update"));

    // Forwards only to the screen and windows that currently exist.
    if (current_)
        current_->languageChanged();
    if (about_)
        about_->languageChanged();
    if (unrecognized_)
        unrecognized_->languageChanged();
    if (update_)
        update_->languageChanged();
    if (feedbackWindow_)
        feedbackWindow_->languageChanged();
}

// Linear search of screens_ for current_. Returns nullopt when there is no current screen or it is
// not in the table.
std::optional<SvScreen> MainWindowController::currentScreen() const
{
    for (int i = 0; i < SvScreenCount; i++)
        if (current_ && screens_[i] == current_)
            return SvScreen(i);
    return std::nullopt;
}

// Out-of-range indexes give nullptr instead of reading past screens_.
SvViewController *MainWindowController::screen(int index) const
{
    if (index < 0 || index >= SvScreenCount)
        return nullptr;
    return screens_[index];
}

// Plain atomic read, usable from any thread.
unsigned MainWindowController::deviceStatus() const
{
    return status_->deviceStatus.load();
}

// Takes the same path as a status notification, so repeats are dropped the same way.
void MainWindowController::connectStateChanged(unsigned status)
{
    handleStatus(status_, status);
}

void MainWindowController::handleStatus(const std::shared_ptr<StatusShared> &shared, unsigned status)
{
    SV_LOG(QStringLiteral("status---(%1)").arg(status));
    // exchange returns the previous status: a repeated status does nothing, and the new one is
    // stored in the same atomic step.
    if (shared->deviceStatus.exchange(status) == status)
        return;
    /* A question about the opposite change is out of date. */
    const int stale = SvShellLogic::questionClosedBy(status);
    SvDispatch::mainAsync([stale] { SvMessageBox::stopModalWithFlag(stale); });
    QPointer<MainWindowController> self = shared->controller;
    // Any real status closes the unrecognized-device dialog if it is open.
    if (status != SvConnectNoDevice) {
        SvDispatch::mainAsync([self] {
            if (self && self->unrecognized_ && self->unrecognized_->isVisible())
                self->unrecognized_->done(QDialog::Rejected);
        });
    }
    // Switching screens touches widgets, so it runs on the main thread; self is null if the window
    // is already gone.
    SvDispatch::mainAsync([self, status] {
        if (self)
            self->statusChangedOnMain(status);
    });
}

void MainWindowController::statusChangedOnMain(unsigned status)
{
    // On the results screen, leaving needs confirmation. The box carries the question's flag, so
    // handleStatus can close it with stopModalWithFlag when the opposite change arrives.
    if (currentScreen() == SvScreenDataDisplay) {
        const SvStatusQuestion question = SvShellLogic::questionForStatus(status);
        SvMessageBox::setFlag(question.flag);
        const int answer = SvMessageBox::questionMessage(SvTr(question.text), 3);
        SvMessageBox::resetFlag();
        // Any answer other than 1 keeps the results screen.
        if (answer != 1)
            return;
    }
    updateCurrentViewController();
}

void MainWindowController::updateCurrentViewController()
{
    // When SvShellLogic maps the status to no screen, the current screen stays.
    if (std::optional<SvScreen> screen = SvShellLogic::screenForStatus(deviceStatus()))
        setCurrentViewController(*screen);
}

// The no-connect and failed-detect screens return without a delegate; no-connect wires its
// unrecognized click to the dialog instead. Every other screen gets this controller as its
// delegate, and an unknown index gives nullptr.
SvViewController *MainWindowController::makeScreen(int index)
{
    SvViewController *screen = nullptr;
    switch (index) {
    case SvScreenNoConnect: {
        auto *noConnect = new NoConnectViewController(contentArea_);
        connect(noConnect, &NoConnectViewController::unrecognizedClicked, this,
                &MainWindowController::showUnrecognizedWindow);
        return noConnect;
    }
    case SvScreenFailedDetectDevice:
        return new FailedDetectDeviceViewController(contentArea_);
    case SvScreenSelectToRecover:
        screen = new SelectToRecoverViewController(contentArea_);
        break;
    case SvScreenDataDisplay:
        screen = new DataDisplayViewController(contentArea_);
        break;
    case SvScreenEnableUsbDebugging:
        screen = new EnableUsbDebuggingViewController(contentArea_);
        break;
    case SvScreenNoAuthorized:
        screen = new NoAuthorizedViewController(contentArea_);
        break;
    case SvScreenNoRoot:
        screen = new NoRootViewController(contentArea_);
        break;
    default:
        return nullptr;
    }
    screen->setDelegate(this);
    return screen;
}

void MainWindowController::setCurrentViewController(int index)
{
    // Out-of-range indexes are ignored.
    if (index < 0 || index >= SvScreenCount)
        return;
    const std::optional<SvScreen> previousScreen = currentScreen();
    SvViewController *next = nullptr;
    // The results screen is always new, built with the scan flags from the last selection, so next
    // never equals current_ for it.
    if (index == SvScreenDataDisplay) {
        auto *results = static_cast<DataDisplayViewController *>(makeScreen(index));
        results->initLeftListWithFlags(flagsScan_);
        /* A results screen still shown is dropped once the new one is in. */
        screens_[index] = results;
        next = results;
    } else {
        if (!screens_[index])
            screens_[index] = makeScreen(index);
        next = screens_[index];
    }
    // Switching to the screen already shown does nothing, with no willAppear and no slide.
    if (next == current_)
        return;
    SvViewController *previous = current_;
    current_ = next;
    next->willAppear();
    // Every switch re-translates, so a cached screen shows the current language.
    languageChanged();
    slideIn(next, previous, SvShellLogic::slidesFromRight(previousScreen, SvScreen(index)));
}

void MainWindowController::slideIn(SvViewController *next, SvViewController *previous, bool fromRight)
{
    // Stopping a running slide deletes its group. finishSlide is then called directly to hide, and
    // for the results screen delete, the screen left behind.
    if (slide_)
        slide_->stop(); /* finishes the earlier switch at once */
    finishSlide();
    const QRect area = contentArea_->rect();
    next->setGeometry(area);
    next->show();
    next->raise();
    leaving_ = previous;
    // With no previous screen, animation off, or a hidden window, the switch completes at once
    // without animating.
    if (!previous || !animated_ || !isVisible()) {
        finishSlide();
        return;
    }
    const int width = area.width();
    auto *group = new QParallelAnimationGroup(this);
    auto *in = new QPropertyAnimation(next, "pos", group);
    in->setDuration(kSlideMs);
    // For a 1020-wide area sliding from the right, next starts at x=1020 and previous ends at
    // x=-1020; from the left the signs flip.
    in->setStartValue(QPoint(fromRight ? width : -width, 0));
    in->setEndValue(QPoint(0, 0));
    in->setEasingCurve(QEasingCurve::OutCubic);
    auto *out = new QPropertyAnimation(previous, "pos", group);
    out->setDuration(kSlideMs);
    out->setStartValue(QPoint(0, 0));
    out->setEndValue(QPoint(fromRight ? -width : width, 0));
    out->setEasingCurve(QEasingCurve::OutCubic);
    // Moves next to its start position before the animation starts, so it does not show at 0 for a
    // frame.
    next->move(in->startValue().toPoint());
    connect(group, &QAbstractAnimation::finished, this, &MainWindowController::finishSlide);
    slide_ = group;
    // The group deletes itself when stopped, whether at its end or through slideIn.
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void MainWindowController::finishSlide()
{
    // Resets the current screen to the full area after any animation offset or a resize skipped
    // during the slide.
    if (current_)
        current_->setGeometry(contentArea_->rect());
    // A screen that became current again is not hidden.
    if (leaving_ && leaving_ != current_) {
        leaving_->hide();
        /* Only the results screen is not kept. */
        if (qobject_cast<DataDisplayViewController *>(leaving_)) {
            if (screens_[SvScreenDataDisplay] == leaving_)
                screens_[SvScreenDataDisplay] = nullptr;
            leaving_->deleteLater();
        }
    }
    // Cleared so a later finishSlide does not touch a screen already dealt with.
    leaving_ = nullptr;
}

bool MainWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // During a slide the animations own positions; the finished slide sets the final geometry.
    if (watched == contentArea_ && event->type() == QEvent::Resize && !slide_ && current_)
        current_->setGeometry(contentArea_->rect());
    return QMainWindow::eventFilter(watched, event);
}

void MainWindowController::selectToRecoverBtnNextClicked(unsigned mask)
{
    // Stored before switching, because the results screen is built with these flags.
    flagsScan_ = mask;
    auto info = SvHandset::currentDeviceInfo();
    // Without device info, or on a device that is not rooted, the no-root screen is shown instead
    // of scanning.
    if (!info || !info->isRoot()) {
        setCurrentViewController(SvScreenNoRoot);
        return;
    }
    setCurrentViewController(SvScreenDataDisplay);
    // The scan is started after the switch, on the freshly built results screen.
    if (scanStarter_)
        scanStarter_(mask, static_cast<DataDisplayViewController *>(screens_[SvScreenDataDisplay].data()));
}

void MainWindowController::enableUsbDebuggingBtnShowAgainClicked(QAbstractButton *button)
{
    /* Disabled for the whole restart, so it cannot be started twice. */
    QPointer<QAbstractButton> shown(button);
    if (shown)
        shown->setEnabled(false);
    // The adb start runs off the main thread; re-enabling waits on the main thread, and the
    // QPointer skips a button destroyed meanwhile.
    SvDispatch::background([shown] {
        SvHandset::startAdbServer();
        SvDispatch::mainSync([shown] {
            if (shown)
                shown->setEnabled(true);
        });
    });
}

void MainWindowController::dataDisplayBtnBackClicked()
{
    const int answer = SvMessageBox::initDialogWithIcon(
        SvMessageBox::iconOfKind(SvDialogQuestion),
        SvTr("Are you sure you want to go back the home? If you do go back, the scanning results will not be "
             "saved."),
        {QStringLiteral("Back"), QStringLiteral("Cancel")}, 1);
    // Answer 1 returns to the screen for the current status, discarding the results screen.
    if (answer == 1)
        updateCurrentViewController();
}

void MainWindowController::noRootBtnAdvancedRootClicked(QAbstractButton *)
{
    SvUrlOpener::open(SvConfig::config(QStringLiteral("Url_Root")).toUrl());
}

void MainWindowController::showAboutWindow()
{
    // Created once and reused; each showing re-translates it first and runs it modally.
    if (!about_)
        about_ = new SvAboutWindow(this);
    about_->languageChanged();
    about_->exec();
}

void MainWindowController::showUnrecognizedWindow()
{
    if (!unrecognized_)
        unrecognized_ = new UnrecognizedWindow(this);
    unrecognized_->languageChanged();
    unrecognized_->exec();
}

void MainWindowController::applicationDidFinishLaunching()
{
    SvWebLog::addUserLogWithId(kEventLaunched, 0);
    // Centers the window on its screen's available area by moving its own center onto the screen's
    // center.
    if (QScreen *screen = QWidget::screen())
        move(screen->availableGeometry().center() - rect().center());
    raise();
    activateWindow();
    SvDebug::log(QString());
    // Starts the update check only when an update action was provided.
    if (updateActions_.check)
        updateActions_.check(this);
    SvHandset::startListenDevice();
    // Runs after device listening has started.
    checkVersionFirstStart();
}

void MainWindowController::applicationWillTerminate()
{
    SvWebLog::addUserLogWithId(kEventTerminated, 0);
    SvDebug::log(QString());
}

void MainWindowController::checkVersionFirstStart()
{
    const QVariant stored = SvUserDefaults::value(SvUserDefaults::kVersionFirstStart);
    const QString version = SvConfig::version();
    // Opens the first-start address when no version is stored or it differs, then stores the
    // current version, so this happens once per version.
    if (!stored.isValid() || stored.toString() != version)
        SvUrlOpener::open(SvConfig::config(QStringLiteral("Url_VersionFirstStart")).toUrl());
    SvUserDefaults::setValue(SvUserDefaults::kVersionFirstStart, version);
}

void MainWindowController::needUpdateToVersion(const QString &version, const QList<SvStyledRun> &info)
{
    // SvShellLogic decides against the version the user chose to ignore; a declined offer creates
    // no window.
    if (!SvShellLogic::offersUpdate(version, SvUserDefaults::value(SvUserDefaults::kIgnoredUpdateVersion).toString()))
        return;
    if (!update_)
        update_ = new SvUpdateWindowController(this, updateActions_);
    update_->showOffer(version, info);
}

void MainWindowController::showUpdateWindow()
{
    // Created once, with the same update actions, whether opened by an offer or from the menu.
    if (!update_)
        update_ = new SvUpdateWindowController(this, updateActions_);
    // Raising instead of restarting keeps a running check or download going.
    if (update_->isVisible()) /* a check or a download is under way there */
        update_->raise();
    else
        update_->showChecking();
}

SvFeedbackWindowController *MainWindowController::feedbackWindow() const
{
    return feedbackWindow_;
}

void MainWindowController::showFeedbackWindow()
{
    // Created on first use, set to delete itself when closed, and translated once; later calls
    // only show, raise and activate it.
    if (!feedbackWindow_) {
        feedbackWindow_ = new SvFeedbackWindowController(this);
        feedbackWindow_->setAttribute(Qt::WA_DeleteOnClose);
        feedbackWindow_->languageChanged();
    }
    feedbackWindow_->show();
    feedbackWindow_->raise();
    feedbackWindow_->activateWindow();
}
