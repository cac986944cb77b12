// The main window's flow with statuses posted as the session bridge posts
// them: which screen each status shows, the questions on the results
// screen (answered through the message box's hook), the category screen's
// boxes, the debugging tabs, the help window, the menus and languages.
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>

#include <memory>

#include "GuiTestMain.h"
#include "MainWindowController.h"
#include "SvMessageBox.h"
#include "SvUrlOpener.h"
#include "device/SvConnectState.h"
#include "platform/SvCommon.h"
#include "platform/SvConfig.h"
#include "platform/SvNotificationCenter.h"
#include "platform/SvUserDefaults.h"
#include "screens/DataDisplayViewController.h"
#include "screens/SelectToRecoverViewController.h"

namespace {

void postStatus(unsigned status)
{
    // Sends a connect-state change through the notification center, carrying the status number
    // under the status key.
    SvNotificationCenter::post(QLatin1String(SvConnectStateChanged),
                               {{QLatin1String(SvConnectStatusKey), status}});
}

/* Runs what the handler queued on the main thread. */
/* A click where a person clicks a check box: on its indicator. */
void clickBox(QCheckBox *box)
{
    // Takes the indicator rectangle from the widget's style and clicks its centre, the way a
    // person clicks the box itself.
    QStyleOptionButton option;
    option.initFrom(box);
    QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, {}, indicator.center());
}

// Five passes let work queued by a handler, and work that work queues in turn, run before the test
// checks the result.
void settle()
{
    for (int i = 0; i < 5; i++)
        QCoreApplication::processEvents();
}

/* Answers message boxes from a list and keeps what each one asked. */
struct Answers {
    // Pairs each request with SvMessageBox::flag() as it reads while that question is being asked.
    struct Asked {
        SvMessageRequest request;
        int flag;
    };
    // Answers given in order. A nullopt lets the box really open. Once the list is empty, 0 is
    // answered, which the tests treat as the box being closed.
    QList<std::optional<int>> next;
    QList<Asked> asked;
    // Runs for each question before it is answered, so a test can post another status while a box
    // is up.
    std::function<void(const SvMessageRequest &)> onAsk;

    Answers()
    {
        SvMessageBox::setAnswerHookForTesting([this](const SvMessageRequest &request) -> std::optional<int> {
            asked.append({request, SvMessageBox::flag()});
            if (onAsk)
                onAsk(request);
            return next.isEmpty() ? std::optional<int>(0) : next.takeFirst();
        });
    }
    // Removing the hook on destruction makes later boxes real again. In
    // theOppositeChangeClosesTheOpenQuestion the inner Answers is destroyed at the end of its
    // block, before the outer one installs its own hook.
    ~Answers() { SvMessageBox::setAnswerHookForTesting(nullptr); }
};

// Compared after SvCommon::localized, so the text must match the question string exactly.
const QString kDisconnected = QStringLiteral(
    "The device has been disconnected. Please re-connected device and scan it again. Would you like to restart "
    "the scan?");
const QString kConnected = QStringLiteral("The device is connected. Would you like to restart the scan?");

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // Made anew in init and destroyed in cleanup, so no screen or status carries over between
    // tests.
    std::unique_ptr<MainWindowController> window_;
    // URLs handed to the opener hook, recorded instead of opened.
    QList<QUrl> opened_;

    int screenIndex() const
    {
        std::optional<SvScreen> screen = window_->currentScreen();
        // Gives -1 while no screen is current.
        return screen ? int(*screen) : -1;
    }
    QCheckBox *box(const QString &name) const
    {
        // Looks up a category box by object name on the category screen. That screen must already
        // have been made by a ready status.
        return window_->screen(SvScreenSelectToRecover)->findChild<QCheckBox *>(name);
    }
    /* The results screen, reached as after "Next" with a rooted phone. */
    void showResults()
    {
        // A ready status first puts the category screen up. The switch to results is then made
        // directly.
        postStatus(SvConnectReady);
        settle();
        window_->setCurrentViewController(SvScreenDataDisplay);
        QCOMPARE(screenIndex(), int(SvScreenDataDisplay));
    }

private Q_SLOTS:
    void init()
    {
        SvCommon::setLanguage(SvLanguageEnglish);
        opened_.clear();
        // Every URL the window opens lands in opened_.
        SvUrlOpener::setOpener([this](const QUrl &url) { opened_.append(url); });
        window_ = std::make_unique<MainWindowController>();
        window_->setAnimated(false);
        window_->show();
        // Waits until the window is shown on the platform, offscreen by default, before any clicks
        // are made.
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    void cleanup()
    {
        // The window goes before the opener hook is removed. settle then runs deletions and posts
        // left queued, so they do not reach the next test.
        window_.reset();
        SvUrlOpener::setOpener(nullptr);
        settle();
    }

    void startsOnTheNoDeviceScreenAndAFirstNoPhoneChangesNothing()
    {
        QCOMPARE(screenIndex(), int(SvScreenNoConnect));
        // The starting status is 1, the same as SvConnectNoDevice, so posting it is no change and
        // the screen stays.
        QCOMPARE(window_->deviceStatus(), 1u);
        postStatus(SvConnectNoDevice);
        settle();
        QCOMPARE(screenIndex(), int(SvScreenNoConnect));
        // Screens 1 to 6 are only made when first needed.
        for (int index : {1, 2, 3, 4, 5, 6})
            QVERIFY2(!window_->screen(index), "no other screen is made before it is needed");
    }

    void statusSequencesShowTheirScreens_data()
    {
        QTest::addColumn<QList<unsigned>>("statuses");
        QTest::addColumn<int>("screen");
        // Status 0 shows categories, 4 debugging, 5 authorisation, 3 failed detection and 1 no
        // device. A 2 or an unknown 9 leaves the current screen but is still stored as
        // deviceStatus.
        QTest::newRow("ready") << QList<unsigned>{0} << int(SvScreenSelectToRecover);
        QTest::newRow("debugging off") << QList<unsigned>{4} << int(SvScreenEnableUsbDebugging);
        QTest::newRow("not authorised") << QList<unsigned>{5} << int(SvScreenNoAuthorized);
        QTest::newRow("preparation failed") << QList<unsigned>{3} << int(SvScreenFailedDetectDevice);
        QTest::newRow("unplugged after ready") << QList<unsigned>{0, 1} << int(SvScreenNoConnect);
        QTest::newRow("a 2 is stored but shows nothing") << QList<unsigned>{4, 2} << int(SvScreenEnableUsbDebugging);
        QTest::newRow("ready after a 2") << QList<unsigned>{2, 0} << int(SvScreenSelectToRecover);
        QTest::newRow("unknown status") << QList<unsigned>{5, 9} << int(SvScreenNoAuthorized);
        QTest::newRow("authorised at last") << QList<unsigned>{4, 5, 0} << int(SvScreenSelectToRecover);
    }
    void statusSequencesShowTheirScreens()
    {
        QFETCH(QList<unsigned>, statuses);
        QFETCH(int, screen);
        /* Each change is shown before the next one comes; the mapping reads
         * the latest status when it runs. */
        for (unsigned status : statuses) {
            postStatus(status);
            settle();
        }
        QCOMPARE(screenIndex(), screen);
        QCOMPARE(window_->deviceStatus(), statuses.last());
    }

    void statusesFromAnotherThreadReachTheScreen()
    {
        // Posted from a plain thread. QTRY_COMPARE polls because the change reaches the screen
        // only once the main thread handles it.
        std::thread poster([] { postStatus(SvConnectUnauthorized); });
        poster.join();
        QTRY_COMPARE(screenIndex(), int(SvScreenNoAuthorized));
    }

    void keptScreensAreMadeOnce()
    {
        postStatus(SvConnectReady);
        settle();
        // A QPointer would turn null if the screen were deleted, so the comparison proves the same
        // object is shown again.
        QPointer<SvViewController> categories = window_->currentViewController();
        postStatus(SvConnectNoDevice);
        postStatus(SvConnectReady);
        settle();
        QCOMPARE(window_->currentViewController(), categories.data());
    }

    void resultsScreenQuestions_data()
    {
        QTest::addColumn<unsigned>("status");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<int>("flagWhileAsked");
        QTest::addColumn<int>("screen");
        // Answer 1 (Yes) restarts the scan and shows the screen of the new status. Answers 2 (No)
        // and 0 (closed) keep the results. Removal is asked with flag 0 and the other changes with
        // flag 1.
        QTest::newRow("unplugged, restart") << 1u << 1 << kDisconnected << 0 << int(SvScreenNoConnect);
        QTest::newRow("unplugged, keep the results") << 1u << 2 << kDisconnected << 0 << int(SvScreenDataDisplay);
        QTest::newRow("unplugged, box closed") << 1u << 0 << kDisconnected << 0 << int(SvScreenDataDisplay);
        QTest::newRow("preparation failed, restart") << 3u << 1 << kConnected << 1 << int(SvScreenFailedDetectDevice);
        QTest::newRow("debugging off, keep") << 4u << 2 << kConnected << 1 << int(SvScreenDataDisplay);
    }
    void resultsScreenQuestions()
    {
        QFETCH(unsigned, status);
        QFETCH(int, answer);
        QFETCH(QString, question);
        QFETCH(int, flagWhileAsked);
        QFETCH(int, screen);
        showResults();
        Answers answers;
        answers.next = {answer};
        postStatus(status);
        settle();
        QCOMPARE(answers.asked.size(), 1);
        QCOMPARE(answers.asked[0].request.message, SvCommon::localized(question));
        QCOMPARE(answers.asked[0].request.buttons, (QStringList{"Yes", "No"}));
        QCOMPARE(answers.asked[0].request.defaultButton, 1);
        QCOMPARE(answers.asked[0].flag, flagWhileAsked);
        // Once the question is answered, the flag is back to -1.
        QCOMPARE(SvMessageBox::flag(), -1);
        QCOMPARE(screenIndex(), screen);
    }

    void theSameStatusTwiceAsksOnce()
    {
        showResults();
        Answers answers;
        answers.next = {2, 2};
        postStatus(SvConnectNoDevice);
        // The second identical status is no change, so no second question is asked.
        postStatus(SvConnectNoDevice);
        settle();
        QCOMPARE(answers.asked.size(), 1);
    }

    /* A question open on the results screen is closed unanswered when the
     * opposite change comes, and the question of that change is asked. */
    void theOppositeChangeClosesTheOpenQuestion_data()
    {
        QTest::addColumn<unsigned>("first");
        QTest::addColumn<unsigned>("second");
        QTest::addColumn<QString>("secondQuestion");
        QTest::addColumn<int>("secondAnswer");
        QTest::addColumn<int>("screen");
        QTest::newRow("phone back while the removal is asked")
            << 1u << 0u << kConnected << 1 << int(SvScreenSelectToRecover);
        QTest::newRow("phone gone while the return is asked")
            << 0u << 1u << kDisconnected << 2 << int(SvScreenDataDisplay);
    }
    void theOppositeChangeClosesTheOpenQuestion()
    {
        QFETCH(unsigned, first);
        QFETCH(unsigned, second);
        QFETCH(QString, secondQuestion);
        QFETCH(int, secondAnswer);
        QFETCH(int, screen);
        showResults();
        // The results screen was reached after a ready status, so ready would not count as a
        // change. A removal answered "keep" is stored first.
        if (first == SvConnectReady) {
            /* The results screen is up after a ready phone: let it go away
             * unnoticed first, so "ready" is a change again. */
            Answers keep;
            keep.next = {2};
            postStatus(SvConnectNoDevice);
            settle();
        }
        Answers answers;
        bool secondPosted = false;
        // Posts the opposite status once, from a zero timer. The timer fires while the first,
        // really open box runs its own event loop.
        answers.onAsk = [&](const SvMessageRequest &) {
            if (!secondPosted) {
                secondPosted = true;
                QTimer::singleShot(0, [second] { postStatus(second); });
            }
        };
        answers.next = {std::nullopt, secondAnswer}; /* the first box really opens */
        postStatus(first);
        // QTRY_COMPARE waits for the second question to be asked, which happens only after the
        // first box closes.
        QTRY_COMPARE(answers.asked.size(), 2);
        settle();
        QCOMPARE(answers.asked[1].request.message, SvCommon::localized(secondQuestion));
        // No box is left open and the flag is reset, so the first box was closed without an
        // answer.
        QCOMPARE(SvMessageBox::currentDialog(), nullptr);
        QCOMPARE(SvMessageBox::flag(), -1);
        QCOMPARE(screenIndex(), screen);
    }

    void backOnTheResultsScreen_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("screen");
        // "Back" (1) returns to the categories. "Cancel" (2) and closing (0) keep the results.
        QTest::newRow("Back") << 1 << int(SvScreenSelectToRecover);
        QTest::newRow("Cancel") << 2 << int(SvScreenDataDisplay);
        QTest::newRow("closed") << 0 << int(SvScreenDataDisplay);
    }
    void backOnTheResultsScreen()
    {
        QFETCH(int, answer);
        QFETCH(int, screen);
        showResults();
        Answers answers;
        answers.next = {answer};
        window_->currentViewController()->findChild<QPushButton *>(QStringLiteral("backButton"))->click();
        QCOMPARE(answers.asked.size(), 1);
        const SvMessageRequest &asked = answers.asked[0].request;
        QCOMPARE(asked.icon, QStringLiteral("dialog_icon_question"));
        QCOMPARE(asked.buttons, (QStringList{"Back", "Cancel"}));
        QCOMPARE(asked.defaultButton, 1);
        QCOMPARE(asked.message, SvTr("Are you sure you want to go back the home? If you do go back, the scanning "
                                     "results will not be saved."));
        QCOMPARE(screenIndex(), screen);
    }

    void eachScanGetsANewResultsScreenAndTheOldOneGoes()
    {
        showResults();
        QPointer<SvViewController> first = window_->currentViewController();
        window_->setCurrentViewController(SvScreenDataDisplay);
        QPointer<SvViewController> second = window_->currentViewController();
        QVERIFY(second && second != first);
        // The old screen goes only once events run, so QTRY_VERIFY polls until the QPointer is
        // null.
        QTRY_VERIFY(!first);
        window_->setCurrentViewController(SvScreenSelectToRecover);
        QTRY_VERIFY2(!second, "the results screen never outlives a return");
        // Returning to the categories frees the results screen, and none is kept afterwards.
        QCOMPARE(window_->screen(SvScreenDataDisplay), nullptr);
    }

    void categoryBoxesMaskAndSelectAll()
    {
        postStatus(SvConnectReady);
        settle();
        auto *screen = qobject_cast<SelectToRecoverViewController *>(window_->currentViewController());
        QVERIFY(screen);
        QCheckBox *selectAll = box(QStringLiteral("selectAllBox"));
        QPushButton *next = screen->findChild<QPushButton *>(QStringLiteral("nextButton"));
        // The eight boxes are named by their bit values 1 to 128. All ticked gives 255.
        QCOMPARE(screen->mask(), 255u);
        QCOMPARE(selectAll->checkState(), Qt::Checked);

        // Clicking select-all while it is checked unticks everything, so the mask is 0 and Next is
        // disabled.
        clickBox(selectAll);
        QCOMPARE(screen->mask(), 0u);
        QCOMPARE(selectAll->checkState(), Qt::Unchecked);
        QVERIFY(!next->isEnabled());

        clickBox(box(QStringLiteral("categoryBox_64")));
        QCOMPARE(screen->mask(), 64u);
        QCOMPARE(selectAll->checkState(), Qt::PartiallyChecked);
        QVERIFY(next->isEnabled());

        clickBox(box(QStringLiteral("categoryBox_1")));
        QCOMPARE(screen->mask(), 65u);

        // Clicking select-all from the partial state ticks everything rather than clearing.
        clickBox(selectAll);
        QCOMPARE(selectAll->checkState(), Qt::Checked);
        QCOMPARE(screen->mask(), 255u);
        for (unsigned bit = 1; bit <= 128; bit <<= 1)
            QVERIFY(box(QStringLiteral("categoryBox_%1").arg(bit))->isChecked());

        for (unsigned bit = 1; bit <= 128; bit <<= 1)
            clickBox(box(QStringLiteral("categoryBox_%1").arg(bit)));
        QCOMPARE(selectAll->checkState(), Qt::Unchecked);
        QVERIFY(!next->isEnabled());
        // Ticking and unticking one box returns select-all to Unchecked, not to the partial state.
        clickBox(box(QStringLiteral("categoryBox_8")));
        clickBox(box(QStringLiteral("categoryBox_8")));
        QCOMPARE(selectAll->checkState(), Qt::Unchecked);
    }

    void nextWithoutARootedPhoneShowsTheRootScreenAndTheChoiceIsKept()
    {
        postStatus(SvConnectReady);
        settle();
        clickBox(box(QStringLiteral("categoryBox_2")));
        window_->currentViewController()->findChild<QPushButton *>(QStringLiteral("nextButton"))->click();
        QCOMPARE(screenIndex(), int(SvScreenNoRoot));
        // Unticking bit 2 leaves 255 - 2 = 253, and the window keeps that as the scan flags.
        QCOMPARE(window_->flagsScan(), 253u);

        window_->currentViewController()->findChild<QPushButton *>(QStringLiteral("advancedRootButton"))->click();
        QCOMPARE(opened_, (QList<QUrl>{SvConfig::config(QStringLiteral("Url_Root")).toUrl()}));
        QVERIFY(opened_[0].isValid());

        postStatus(SvConnectNoDevice);
        postStatus(SvConnectReady);
        settle();
        QCOMPARE(screenIndex(), int(SvScreenSelectToRecover));
        auto *screen = qobject_cast<SelectToRecoverViewController *>(window_->currentViewController());
        // After unplug and replug, the category screen shows the kept choice: box 2 unticked and
        // select-all partial.
        QCOMPARE(screen->mask(), 253u);
        QVERIFY(!box(QStringLiteral("categoryBox_2"))->isChecked());
        QCOMPARE(box(QStringLiteral("selectAllBox"))->checkState(), Qt::PartiallyChecked);
    }

    void debuggingTabs_data()
    {
        QTest::addColumn<int>("tab");
        for (int tab : {4, 2, 3, 1})
            QTest::addRow("tab %d", tab) << tab;
    }
    void debuggingTabs()
    {
        postStatus(SvConnectDebugOff);
        settle();
        QFETCH(int, tab);
        SvViewController *screen = window_->currentViewController();
        auto *pages = screen->findChild<QStackedWidget *>(QStringLiteral("usbDebuggingTabs"));
        // A tab's button shows the page named after it and disables only itself. The other three
        // stay enabled.
        screen->findChild<QPushButton *>(QStringLiteral("tabButton_%1").arg(tab))->click();
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("tab_%1").arg(tab));
        for (int i = 1; i <= 4; i++)
            QCOMPARE(screen->findChild<QPushButton *>(QStringLiteral("tabButton_%1").arg(i))->isEnabled(), i != tab);
    }

    void theHelpWindowClosesWhenAPhoneIsSeen()
    {
        bool stillOpen = false;
        // linkActivated opens a modal help window and blocks inside its loop. This zero timer
        // posts the status that must close it.
        QTimer::singleShot(0, [] { postStatus(SvConnectDebugOff); });
        /* Not closed within 5 s: fail rather than hang. */
        QTimer::singleShot(5000, [&stillOpen] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                stillOpen = true;
                dialog->done(0);
            }
        });
        window_->currentViewController()->findChild<QLabel *>(QStringLiteral("unrecognizedLink"))->linkActivated(
            QStringLiteral("#"));
        QVERIFY(!stillOpen);
        QCOMPARE(screenIndex(), int(SvScreenEnableUsbDebugging));
    }

    void languageSwitchRelabelsMenusAndScreens()
    {
        postStatus(SvConnectDebugOff);
        settle();
        QAction *german = window_->findChild<QAction *>(QStringLiteral("language_1031"));
        QVERIFY(german);
        german->trigger();
        // QTRY_COMPARE waits because the relabelling may happen after trigger returns.
        QTRY_COMPARE(window_->findChild<QMenu *>(QStringLiteral("menuLanguage"))->title(), QStringLiteral("Sprache"));
        QVERIFY(german->isChecked());
        auto *title = window_->currentViewController()->findChild<QLabel *>(QStringLiteral("usbDebuggingTitle"));
        QCOMPARE(title->text(), SvTr("Please follow the steps to enable USB debugging to continue"));
        // Checks that the translation differs from the English text, so the comparison above
        // really tests German.
        QVERIFY(title->text() != QLatin1String("Please follow the steps to enable USB debugging to continue"));
        /* A kept screen made in English speaks German once shown. */
        postStatus(SvConnectNoDevice);
        settle();
        QCOMPARE(window_->currentViewController()->findChild<QLabel *>(QStringLiteral("noConnectHeading"))->text(),
                 SvTr("Connect Your Device to PC"));
        QVERIFY(SvTr("Connect Your Device to PC") != QLatin1String("Connect Your Device to PC"));
        window_->findChild<QAction *>(QStringLiteral("language_1033"))->trigger();
        QTRY_COMPARE(window_->findChild<QMenu *>(QStringLiteral("menuLanguage"))->title(), QStringLiteral("Language"));
    }

    void everyLanguageOfTheMenuHasItsTable()
    {
        const QList<QAction *> languages = window_->findChild<QMenu *>(QStringLiteral("menuLanguage"))->actions();
        // The language menu has seven entries. Each entry's data is a language number that
        // setLanguage must accept, and every table other than English must translate the sample
        // heading.
        QCOMPARE(languages.size(), 7);
        for (QAction *language : languages) {
            QVERIFY2(SvCommon::setLanguage(language->data().toInt()), qPrintable(language->text()));
            if (language->data().toInt() != SvLanguageEnglish)
                QVERIFY2(SvTr("Connect Your Device to PC") != QLatin1String("Connect Your Device to PC"),
                         qPrintable(language->text()));
        }
        // Switching back to English keeps later checks in English.
        SvCommon::setLanguage(SvLanguageEnglish);
    }

    void firstStartOfAVersionOpensItsPageOnce()
    {
        SvUserDefaults::remove(SvUserDefaults::kVersionFirstStart);
        window_->checkVersionFirstStart();
        // The second call with the version now stored opens nothing, so opened_ still holds one
        // URL.
        window_->checkVersionFirstStart();
        QCOMPARE(opened_, (QList<QUrl>{SvConfig::config(QStringLiteral("Url_VersionFirstStart")).toUrl()}));
        QCOMPARE(SvUserDefaults::value(SvUserDefaults::kVersionFirstStart).toString(), SvConfig::version());
        // A stored version that differs from the current one counts as a first start again, and
        // the page opens a second time.
        SvUserDefaults::setValue(SvUserDefaults::kVersionFirstStart, QStringLiteral("0.0.1"));
        window_->checkVersionFirstStart();
        QCOMPARE(opened_.size(), 2);
    }
};

SV_GUI_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
