// The update window's six pages and the feedback window, driven by their
// buttons (found by object name) with the updater and the sender answered
// by the test; and the main window's menu items and start-up offer.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

#include <memory>

#include "GuiTestMain.h"
#include "MainWindowController.h"
#include "SvMessageBox.h"
#include "SvUrlOpener.h"
#include "online/SvFeedback.h"
#include "platform/SvCommon.h"
#include "platform/SvUserDefaults.h"
#include "windows/SvFeedbackWindowController.h"
#include "windows/SvUpdateWindowController.h"

namespace {

// qFatal stops the whole run when a widget is missing, so a renamed object fails loudly instead of
// being used as a null pointer. The type defaults to QPushButton.
template <class T = QPushButton>
T *child(QWidget *window, const char *name)
{
    T *found = window->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no %s", name);
    return found;
}

QString labelText(QWidget *window, const char *name)
{
    return child<QLabel>(window, name)->text();
}

// Builds notes for one version with the single line "Faster scans"; the offer test expects it
// shown as "1. Faster scans".
QList<SvStyledRun> notesOf(const QString &version)
{
    return SvUpdate::description({{version, {QStringLiteral("Faster scans")}}});
}

} // namespace

class OnlineWindowsTest : public QObject {
    Q_OBJECT

    QStringList calls_; /* what the windows asked of the updater */
    // The delegate handed to the check action; tests compare it with the window's flow.
    SvUpdateDelegate *checkedFor_ = nullptr;
    // Counts calls to the quit-and-update hook.
    int quits_ = 0;
    QStringList shown_; /* message boxes */

    // Check records the call and keeps the delegate, start and stop only record, and the fourth
    // action does nothing. Nothing is downloaded; the tests call the flow's methods themselves.
    SvUpdateActions fakeUpdater()
    {
        return {[this](SvUpdateDelegate *delegate) {
                    calls_ << QStringLiteral("check");
                    checkedFor_ = delegate;
                },
                [this](SvUpdateDelegate *) { calls_ << QStringLiteral("start"); },
                [this] { calls_ << QStringLiteral("stop"); }, [](SvUpdateDelegate *) {}};
    }
    std::unique_ptr<SvUpdateWindowController> updateWindow()
    {
        // The window has no parent; quitting is only counted.
        auto window = std::make_unique<SvUpdateWindowController>(nullptr, fakeUpdater());
        window->setQuitAndUpdate([this] { ++quits_; });
        return window;
    }

private Q_SLOTS:
    // Runs before each test. It resets the records and the ignored version, and answers every
    // message box with 1 while noting its icon and message. It also makes opening a URL do
    // nothing.
    void init()
    {
        SvCommon::setLanguage(SvLanguageEnglish);
        calls_.clear();
        checkedFor_ = nullptr;
        quits_ = 0;
        shown_.clear();
        SvUserDefaults::remove(SvUserDefaults::kIgnoredUpdateVersion);
        SvMessageBox::setAnswerHookForTesting([this](const SvMessageRequest &request) {
            shown_ << request.icon + QLatin1Char('|') + request.message;
            return std::optional<int>(1);
        });
        SvUrlOpener::setOpener([](const QUrl &) {});
    }
    // Restores the message-box hook and the URL opener after each test.
    void cleanup()
    {
        SvMessageBox::setAnswerHookForTesting({});
        SvUrlOpener::setOpener(nullptr);
    }

    void aCheckWithoutNewerVersionEndsOnNoUpdate()
    {
        auto window = updateWindow();
        window->showChecking();
        QCOMPARE(window->currentPage(), QStringLiteral("Checking"));
        QCOMPARE(calls_, QStringList{"check"});
        QCOMPARE(checkedFor_, &window->flow());
        QVERIFY(labelText(window.get(), "checkingLabel").startsWith(QStringLiteral("Checking for updates")));

        // An empty version with no notes means nothing newer, which leads to the NoUpdate page.
        window->flow().needUpdateToVersion(QString(), {});
        QCOMPARE(window->currentPage(), QStringLiteral("NoUpdate"));
        child(window.get(), "noUpdateOkButton")->click();
        QVERIFY(!window->isVisible());
        QCOMPARE(quits_, 0);
    }

    void closingDuringTheDownloadAsksToStopFirst()
    {
        auto window = updateWindow();
        window->showOffer(QStringLiteral("2.0.0.0"), notesOf(QStringLiteral("2.0.0.0")));
        QCOMPARE(window->currentPage(), QStringLiteral("HaveUpdate"));
        const QString notes = child<QTextBrowser>(window.get(), "notesView")->toPlainText();
        QVERIFY2(notes.contains(QStringLiteral("2.0.0.0")) && notes.contains(QStringLiteral("1. Faster scans")),
                 qPrintable(notes));

        child(window.get(), "updateNowButton")->click();
        QCOMPARE(window->currentPage(), QStringLiteral("Updating"));
        QCOMPARE(calls_, QStringList{"start"});
        // The action button stays disabled while the download runs.
        QVERIFY(!child(window.get(), "updateActionButton")->isEnabled());
        window->flow().downloadProgress(12.5, QStringLiteral("1.0 MB/S"), QStringLiteral("1.0 MB"),
                                        QStringLiteral("8.0 MB"));
        QCOMPARE(labelText(window.get(), "updateSpeedLabel"), QStringLiteral("1.0 MB/S"));
        // Shows the downloaded size and the total joined by " / ".
        QCOMPARE(labelText(window.get(), "updateSizeLabel"), QStringLiteral("1.0 MB / 8.0 MB"));
        QCOMPARE(labelText(window.get(), "updatePercentLabel"), QStringLiteral("12.5 %"));

        /* The window's close button, then Escape: both ask first. */
        window->close();
        QVERIFY(window->isVisible());
        QCOMPARE(window->currentPage(), QStringLiteral("Stop"));
        child(window.get(), "stopCancelButton")->click();
        QCOMPARE(window->currentPage(), QStringLiteral("Updating"));
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QVERIFY(window->isVisible());
        QCOMPARE(window->currentPage(), QStringLiteral("Stop"));
        // Confirming stops the download and closes the window without quitting.
        child(window.get(), "stopYesButton")->click();
        QVERIFY(!window->isVisible());
        QVERIFY(calls_.contains(QStringLiteral("stop")));
        QCOMPARE(quits_, 0);
    }

    void aCompletedImageQuitsAndUpdatesWhenTheWindowCloses()
    {
        auto window = updateWindow();
        window->showOffer(QStringLiteral("2.0.0.0"), notesOf(QStringLiteral("2.0.0.0")));
        child(window.get(), "updateNowButton")->click();
        // Completion enables the action button, and clicking it quits and updates once.
        window->flow().downloadCompleted();
        QPushButton *action = child(window.get(), "updateActionButton");
        QVERIFY(action->isEnabled());
        QCOMPARE(action->text(), QStringLiteral("Update Completed"));
        QCOMPARE(labelText(window.get(), "updateStatusLabel"), QStringLiteral("Completed!"));
        QCOMPARE(labelText(window.get(), "updatePercentLabel"), QStringLiteral("100 %"));
        action->click();
        QVERIFY(!window->isVisible());
        QCOMPARE(quits_, 1);
    }

    void failuresOfferToTryAgain()
    {
        auto window = updateWindow();
        window->showOffer(QStringLiteral("2.0.0.0"), notesOf(QStringLiteral("2.0.0.0")));
        child(window.get(), "updateNowButton")->click();
        // For this error the given text is shown as it is.
        window->flow().downloadError({DownloadError::CannotConnect, QStringLiteral("Can not connect to server.")});
        QCOMPARE(window->currentPage(), QStringLiteral("Failure"));
        QCOMPARE(labelText(window.get(), "failureLabel"), QStringLiteral("Can not connect to server."));
        child(window.get(), "tryAgainButton")->click();
        // This code replaces the given text with a fixed message.
        window->flow().downloadError({SvUpdate::kNotVerified, QStringLiteral("bad signature")});
        QCOMPARE(window->currentPage(), QStringLiteral("Failure"));
        QCOMPARE(labelText(window.get(), "failureLabel"),
                 QStringLiteral("The downloaded update could not be verified and was deleted."));
        // A code with no message of its own shows a general line followed by the given text on a
        // new line. It is reported while still on the Failure page.
        window->flow().downloadError({28, QStringLiteral("Operation timed out")});
        QCOMPARE(labelText(window.get(), "failureLabel"),
                 QStringLiteral("The update could not be downloaded.\nOperation timed out"));
        child(window.get(), "tryAgainButton")->click();
        QCOMPARE(window->currentPage(), QStringLiteral("Updating"));
        // One start for the first click and one for each Try Again.
        QCOMPARE(calls_, (QStringList{"start", "start", "start"}));
        window->flow().downloadError({DownloadError::NoFileSize, QStringLiteral("no size")});
        // A missing file size ends on the NoUpdate page rather than Failure.
        QCOMPARE(window->currentPage(), QStringLiteral("NoUpdate"));
    }

    /* "Cancel" on an offer ignores that version; the start-up check then
     * offers only another one. */
    void anIgnoredVersionIsNotOfferedAgainAtStartUp()
    {
        MainWindowController main;
        main.setUpdateActions(fakeUpdater());
        main.needUpdateToVersion(QStringLiteral("2.0.0.0"), notesOf(QStringLiteral("2.0.0.0")));
        SvUpdateWindowController *window = main.updateWindow();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->currentPage(), QStringLiteral("HaveUpdate"));
        child(window, "haveUpdateCancelButton")->click();
        QVERIFY(!window->isVisible());
        QCOMPARE(SvUserDefaults::value(SvUserDefaults::kIgnoredUpdateVersion).toString(), QStringLiteral("2.0.0.0"));

        for (const char *same : {"2.0.0.0", "2.0"}) {
            main.needUpdateToVersion(QLatin1String(same), notesOf(QLatin1String(same)));
            QVERIFY2(!window->isVisible(), same);
        }
        main.needUpdateToVersion(QString(), {});
        QVERIFY(!window->isVisible());
        main.needUpdateToVersion(QStringLiteral("2.1.0.0"), notesOf(QStringLiteral("2.1.0.0")));
        QVERIFY(window->isVisible());
        QCOMPARE(window->currentPage(), QStringLiteral("HaveUpdate"));
        QVERIFY(child<QTextBrowser>(window, "notesView")->toPlainText().contains(QStringLiteral("2.1.0.0")));
        // These offers came straight from needUpdateToVersion, so the updater was never asked to
        // check or start.
        QVERIFY(!calls_.contains(QStringLiteral("check")) && !calls_.contains(QStringLiteral("start")));
    }

    void theHelpMenuOpensBothWindows()
    {
        MainWindowController main;
        main.setUpdateActions(fakeUpdater());
        auto *update = main.findChild<QAction *>(QStringLiteral("actionCheckForUpdate"));
        auto *feedback = main.findChild<QAction *>(QStringLiteral("actionFeedback"));
        QVERIFY(update->isEnabled() && feedback->isEnabled());

        update->trigger();
        QVERIFY(main.updateWindow()->isVisible());
        QCOMPARE(main.updateWindow()->currentPage(), QStringLiteral("Checking"));
        QCOMPARE(calls_, QStringList{"check"});
        // A second trigger while checking does not ask the updater again.
        update->trigger(); /* a second time while the first check runs */
        QCOMPARE(calls_, QStringList{"check"});

        feedback->trigger();
        // The QPointer becomes null once the window is deleted.
        QPointer<SvFeedbackWindowController> window = main.feedbackWindow();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Feedback"));

        /* The windows follow a change of language. */
        SvCommon::setLanguage(SvLanguageGerman);
        main.languageChanged();
        // SvTr gives the German text, so the title must have been translated again.
        QCOMPARE(window->windowTitle(), SvTr("Feedback"));
        QCOMPARE(child(main.updateWindow(), "noUpdateOkButton")->text(), SvTr("OK"));
        SvCommon::setLanguage(SvLanguageEnglish);
        main.languageChanged();

        window->close();
        // Closing deletes the window later, so QTRY waits for the pointer to go null.
        QTRY_VERIFY(window.isNull()); /* the next feedback starts empty */
    }

    void feedbackInputIsCheckedBeforeSending_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("tip");
        const QString empty = QLatin1String(SvFeedback::kEmptyInput);
        const QString invalid = QLatin1String(SvFeedback::kInvalidEmail);
        QTest::newRow("nothing") << QString() << QString() << empty;
        // Input made only of spaces, tabs and newlines counts as empty.
        QTest::newRow("blank message") << QStringLiteral("ann@example.org") << QStringLiteral(" \n\t\n ") << empty;
        QTest::newRow("blank address") << QStringLiteral("   ") << QStringLiteral("Hello") << empty;
        // An address needs an at sign with a dot after it.
        QTest::newRow("no dot after the at sign") << QStringLiteral("ann@example") << QStringLiteral("Hello")
                                                  << invalid;
        QTest::newRow("no at sign") << QStringLiteral("ann.example.org") << QStringLiteral("Hello") << invalid;
    }
    void feedbackInputIsCheckedBeforeSending()
    {
        QFETCH(QString, email);
        QFETCH(QString, message);
        QFETCH(QString, tip);
        int sends = 0;
        SvFeedbackWindowController window(nullptr, [&](const QString &, const QString &, SvFeedbackDelegate *) {
            ++sends;
        });
        window.show();
        child<QLineEdit>(&window, "feedbackEmail")->setText(email);
        child<QPlainTextEdit>(&window, "feedbackMessage")->setPlainText(message);
        // Bad input moves to the Tip page with the expected message, never calls the sender, and
        // leaves OK enabled.
        child(&window, "feedbackOkButton")->click();
        QCOMPARE(window.currentPage(), QStringLiteral("Tip"));
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("Tip"))->text(), tip);
        QCOMPARE(sends, 0);
        QVERIFY(child(&window, "feedbackOkButton")->isEnabled());
    }

    void feedbackSendsAsTypedThenShowsTheOutcome()
    {
        QStringList sent;
        SvFeedbackDelegate *answerTo = nullptr;
        SvFeedbackWindowController window(nullptr,
                                          [&](const QString &email, const QString &message, SvFeedbackDelegate *d) {
                                              sent << email + QLatin1Char('|') + message;
                                              answerTo = d;
                                          });
        window.show();
        auto *email = child<QLineEdit>(&window, "feedbackEmail");
        auto *message = child<QPlainTextEdit>(&window, "feedbackMessage");
        QPushButton *ok = child(&window, "feedbackOkButton");
        email->setText(QStringLiteral(" ann@example.org "));
        message->setPlainText(QStringLiteral("It found my photos.\n"));
        ok->click();
        // Text is sent exactly as typed, with the spaces and the final newline kept.
        QCOMPARE(sent, QStringList{" ann@example.org |It found my photos.\n"});
        QCOMPARE(window.currentPage(), QStringLiteral("Sending"));
        QVERIFY(window.findChild<QLabel *>(QStringLiteral("Sending"))->text().startsWith(QStringLiteral("Sending")));
        // Both inputs and OK stay disabled until the sender answers.
        QVERIFY(!email->isEnabled() && !message->isEnabled() && !ok->isEnabled());

        // A non-zero result means failure: the Tip page shows the failure text and OK becomes Try
        // Again. The typed message is kept.
        answerTo->feedbackOver(1);
        QCOMPARE(window.currentPage(), QStringLiteral("Tip"));
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("Tip"))->text(), QLatin1String(SvFeedback::kFailed));
        QCOMPARE(ok->text(), QLatin1String(SvFeedback::kTryAgain));
        QVERIFY(email->isEnabled() && message->isEnabled() && ok->isEnabled());
        QCOMPARE(message->toPlainText(), QStringLiteral("It found my photos.\n"));

        ok->click();
        QCOMPARE(sent.size(), 2);
        // Zero means success. The window closes and a success box is shown later, which QTRY waits
        // for.
        answerTo->feedbackOver(0);
        QVERIFY(!window.isVisible());
        QTRY_COMPARE(shown_, QStringList{QStringLiteral("dialog_icon_successful|") + QLatin1String(SvFeedback::kSent)});
    }
};

SV_GUI_TEST_MAIN(OnlineWindowsTest)
#include "OnlineWindowsTest.moc"
