// The window with the session bridge running against a simulated phone
// through the real adb: the no-device screen gives way to the category
// screen when the phone arrives; "Next" opens the results screen for the
// rooted phone; unplugging it there asks the disconnection question. The
// start-up asks for an update check with the window as its delegate.
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <stdexcept>

#include "GuiTestMain.h"
#include "MainWindowController.h"
#include "PhoneSimFixture.h"
#include "SvMessageBox.h"
#include "SvUrlOpener.h"
#include "device/SvHandset.h"
#include "platform/SvCommon.h"
#include "screens/DataDisplayViewController.h"

// Drives the main window end to end against a simulated phone fixture. The update-check action and
// the scan starter are replaced by lambdas that only record their arguments, and a hook answers
// every message box and logs its text. The test waits for the screen to change as the phone is
// added, clicks Next, unplugs the phone and checks the single question asked. The global hooks and
// the status-loop interval are set before the window is built and reset only after its scope
// closes.
class PhoneArrivalTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void phoneArrivesThenLeavesDuringTheResults()
    {
        // Creating the fixture or adding a phone can throw; the exception text becomes the test
        // failure instead of escaping the slot.
        std::unique_ptr<phonesim::PhoneSimFixture> sim;
        try {
            sim = std::make_unique<phonesim::PhoneSimFixture>();
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        // A no-op opener keeps the test from opening anything outside the process.
        SvUrlOpener::setOpener([](const QUrl &) {});
        QStringList asked;
        SvMessageBox::setAnswerHookForTesting([&asked](const SvMessageRequest &request) {
            asked.append(request.message);
            // Every question gets answer 1, so the disconnection question is answered with its
            // first button.
            return std::optional<int>(1);
        });
        // A short status-loop interval lets arrival and removal be noticed well inside the
        // 30-second waits; the value goes back to 0 after the window is destroyed.
        SvHandset::setStatusLoopIntervalForTesting(200);
        {
            MainWindowController window;
            window.setAnimated(false);
            unsigned startedMask = 0;
            DataDisplayViewController *startedOn = nullptr;
            // No real scan runs: the starter only records the mask and the screen it was handed,
            // and both are checked after Next.
            window.setScanStarter([&](unsigned mask, DataDisplayViewController *screen) {
                startedMask = mask;
                startedOn = screen;
            });
            SvUpdateDelegate *updateCheckedFor = nullptr;
            window.setUpdateActions({[&](SvUpdateDelegate *delegate) { updateCheckedFor = delegate; },
                                     nullptr, nullptr, nullptr});
            window.show();
            window.applicationDidFinishLaunching();
            QCOMPARE(updateCheckedFor, static_cast<SvUpdateDelegate *>(&window));
            QCOMPARE(window.currentScreen(), std::optional<SvScreen>(SvScreenNoConnect));

            phonesim::SimulatedPhone *phone = nullptr;
            try {
                phone = &sim->addPhone();
            } catch (const std::exception &e) {
                QFAIL(e.what());
            }
            // The phone is picked up asynchronously, so the current screen is polled for up to 30
            // seconds.
            QTRY_COMPARE_WITH_TIMEOUT(window.currentScreen(), std::optional<SvScreen>(SvScreenSelectToRecover), 30000);
            auto *label = window.currentViewController()->findChild<QLabel *>(QStringLiteral("deviceLabel"));
            QCOMPARE(label->text(), QStringLiteral("XIAOMI Redmi Note 8"));

            window.currentViewController()->findChild<QPushButton *>(QStringLiteral("nextButton"))->click();
            QCOMPARE(window.currentScreen(), std::optional<SvScreen>(SvScreenDataDisplay));
            QCOMPARE(startedMask, 255u);
            // The starter must receive the results screen that is now current, not some other
            // instance.
            QCOMPARE(startedOn, window.currentViewController());

            QCOMPARE(QString::fromStdString(phone->control("unplug")), QStringLiteral("ok"));
            // Removal is noticed by the same status loop, so this is polled too; the hook has
            // already answered the question by the time the screen changes.
            QTRY_COMPARE_WITH_TIMEOUT(window.currentScreen(), std::optional<SvScreen>(SvScreenNoConnect), 30000);
            QCOMPARE(asked, QStringList{SvTr("The device has been disconnected. Please re-connected device and scan "
                                             "it again. Would you like to restart the scan?")});
            /* The bridge stops before the window and the phones go. */
            SvHandset::stopListenDevice();
        }
        // These run after the window's scope has ended, so the window is destroyed while the test
        // hooks are still installed.
        SvHandset::setStatusLoopIntervalForTesting(0);
        SvMessageBox::setAnswerHookForTesting(nullptr);
        SvUrlOpener::setOpener(nullptr);
    }
};

SV_GUI_TEST_MAIN(PhoneArrivalTest)
#include "PhoneArrivalTest.moc"
