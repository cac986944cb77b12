// The flow's rules without a window: status to screen, the questions and
// which open question a change closes, the slide, update offers, the
// category choice; and the message box's buttons and results.
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "GuiTestMain.h"
#include "SvCategoryChoice.h"
#include "SvMessageBox.h"
#include "SvShellLogic.h"


class ShellLogicTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Screen -1 means the status causes no change. Statuses 2, 6 and anything larger give no
    // screen.
    void statusLeadsToScreen_data()
    {
        QTest::addColumn<unsigned>("status");
        QTest::addColumn<int>("screen"); /* -1: no change */
        QTest::newRow("ready") << 0u << int(SvScreenSelectToRecover);
        QTest::newRow("no phone") << 1u << int(SvScreenNoConnect);
        QTest::newRow("never announced") << 2u << -1;
        QTest::newRow("preparation failed") << 3u << int(SvScreenFailedDetectDevice);
        QTest::newRow("debugging off") << 4u << int(SvScreenEnableUsbDebugging);
        QTest::newRow("not authorised") << 5u << int(SvScreenNoAuthorized);
        QTest::newRow("unknown") << 6u << -1;
        QTest::newRow("far off") << 0xFFFFFFFFu << -1;
    }
    void statusLeadsToScreen()
    {
        QFETCH(unsigned, status);
        QFETCH(int, screen);
        std::optional<SvScreen> chosen = SvShellLogic::screenForStatus(status);
        // An empty optional folds into -1 so it can be compared with the int column.
        QCOMPARE(chosen ? int(*chosen) : -1, screen);
    }

    // Status 1 (removed) asks the flag-0 "disconnected" question and closes any open flag-1
    // question. Each other listed status asks the flag-1 "connected" question and closes a flag-0
    // one.
    void questionsAndWhatTheyClose_data()
    {
        QTest::addColumn<unsigned>("status");
        QTest::addColumn<int>("askedFlag");
        QTest::addColumn<QString>("question");
        QTest::addColumn<int>("closedFlag");
        const QString disconnected = QStringLiteral(
            "The device has been disconnected. Please re-connected device and scan it again. Would you like to "
            "restart the scan?");
        const QString connected = QStringLiteral("The device is connected. Would you like to restart the scan?");
        QTest::newRow("removed") << 1u << 0 << disconnected << 1;
        QTest::newRow("ready") << 0u << 1 << connected << 0;
        QTest::newRow("preparation failed") << 3u << 1 << connected << 0;
        QTest::newRow("debugging off") << 4u << 1 << connected << 0;
        QTest::newRow("not authorised") << 5u << 1 << connected << 0;
    }
    void questionsAndWhatTheyClose()
    {
        QFETCH(unsigned, status);
        QFETCH(int, askedFlag);
        QFETCH(QString, question);
        QFETCH(int, closedFlag);
        SvStatusQuestion asked = SvShellLogic::questionForStatus(status);
        QCOMPARE(int(asked.flag), askedFlag);
        QCOMPARE(QString::fromUtf8(asked.text), question);
        QCOMPARE(int(SvShellLogic::questionClosedBy(status)), closedFlag);
        QVERIFY2(closedFlag != askedFlag, "a change closes the other kind of question, never its own");
    }

    void slideDirection_data()
    {
        QTest::addColumn<int>("previous"); /* -1: none shown */
        QTest::addColumn<int>("next");
        QTest::addColumn<bool>("fromRight");
        QTest::newRow("leaving the no-device screen") << 0 << int(SvScreenEnableUsbDebugging) << true;
        QTest::newRow("to the results") << int(SvScreenSelectToRecover) << int(SvScreenDataDisplay) << true;
        QTest::newRow("back from the results") << int(SvScreenDataDisplay) << int(SvScreenSelectToRecover) << false;
        QTest::newRow("back to no device") << int(SvScreenSelectToRecover) << 0 << false;
        // With no earlier screen, the first screen does not slide from the right.
        QTest::newRow("first screen") << -1 << 0 << false;
    }
    void slideDirection()
    {
        QFETCH(int, previous);
        QFETCH(int, next);
        QFETCH(bool, fromRight);
        // -1 in the data becomes an empty optional, meaning no screen was shown before.
        std::optional<SvScreen> before = previous < 0 ? std::nullopt : std::optional<SvScreen>(SvScreen(previous));
        QCOMPARE(SvShellLogic::slidesFromRight(before, SvScreen(next)), fromRight);
    }

    // Versions compare numerically part by part, so 2.10 is newer than 2.9. Missing parts count as
    // zero, so 2.1 equals 2.1.0.0. Only the first four parts count, so a fifth-part difference is
    // hidden. Only an equal version is suppressed: an older offer is still shown. An empty offer
    // is never shown.
    void updateOffer_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("ignored");
        QTest::addColumn<bool>("shown");
        QTest::newRow("the ignored version") << "2.1" << "2.1" << false;
        QTest::newRow("two parts against four") << "2.1" << "2.1.0.0" << false;
        QTest::newRow("only a fifth part differs") << "2.1.0.0.7" << "2.1.0.0.3" << false;
        QTest::newRow("newer, numerically") << "2.10" << "2.9" << true;
        QTest::newRow("older than the ignored one") << "2.0" << "2.1" << true;
        QTest::newRow("nothing ignored") << "1.0" << "" << true;
        QTest::newRow("nothing offered") << "" << "1.0" << false;
    }
    void updateOffer()
    {
        QFETCH(QString, offered);
        QFETCH(QString, ignored);
        QFETCH(bool, shown);
        QCOMPARE(SvShellLogic::offersUpdate(offered, ignored), shown);
    }

    // Box i sets bit 1 << i: the sixth box (index 5) gives 32, and all but index 7 gives 127. The
    // select-all box is checked only at 255, unchecked at 0 and mixed otherwise. Next needs a
    // non-zero mask.
    void categoryMaskAndSelectAll_data()
    {
        QTest::addColumn<QList<bool>>("on");
        QTest::addColumn<unsigned>("mask");
        QTest::addColumn<int>("selectAll");
        QTest::addColumn<bool>("next");
        QList<bool> all(8, true), none(8, false), audioOnly(8, false), allButDocuments(8, true);
        audioOnly[5] = true;
        allButDocuments[7] = false;
        QTest::newRow("all") << all << 255u << int(Qt::Checked) << true;
        QTest::newRow("none") << none << 0u << int(Qt::Unchecked) << false;
        QTest::newRow("audio, the sixth box") << audioOnly << 32u << int(Qt::PartiallyChecked) << true;
        QTest::newRow("all but documents") << allButDocuments << 127u << int(Qt::PartiallyChecked) << true;
    }
    void categoryMaskAndSelectAll()
    {
        QFETCH(QList<bool>, on);
        QFETCH(unsigned, mask);
        QFETCH(int, selectAll);
        QFETCH(bool, next);
        // Value-initialised to all false, so a shorter list would leave the remaining boxes off.
        std::array<bool, 8> boxes{};
        std::copy(on.begin(), on.end(), boxes.begin());
        QCOMPARE(SvCategoryChoice::maskOf(boxes), mask);
        QCOMPARE(int(SvCategoryChoice::selectAllStateFor(mask)), selectAll);
        QCOMPARE(SvCategoryChoice::canGoNext(mask), next);
    }

    void selectAllClick_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("off") << int(Qt::Unchecked) << int(Qt::Checked);
        QTest::newRow("on") << int(Qt::Checked) << int(Qt::Unchecked);
        // A mixed select-all box goes to checked, like the results title box.
        QTest::newRow("mixed") << int(Qt::PartiallyChecked) << int(Qt::Checked);
    }
    void selectAllClick()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        QCOMPARE(int(SvCategoryChoice::selectAllClicked(Qt::CheckState(before))), after);
    }

    // Each bit must be larger than the one before it and a power of two, since x & (x - 1) clears
    // the lowest set bit (8 & 7 = 0). Together they must make kAll. A zero bit would fail the
    // "larger" check.
    void categoryBitsAreTheEightDistinctBitsInOrder()
    {
        unsigned seen = 0, previous = 0;
        for (const SvCategory &category : SvCategoryChoice::categories()) {
            QVERIFY(category.bit > previous);
            QCOMPARE(category.bit & (category.bit - 1), 0u);
            seen |= category.bit;
            previous = category.bit;
        }
        QCOMPARE(seen, SvCategoryChoice::kAll);
    }

    // Button sets map to labels. defaultButton is a 0-based index: in set 5 it is 2, the third
    // button, which Return presses for result 3 in messageBoxResults. Any unknown set falls back
    // to a lone Ok.
    void buttonSets_data()
    {
        QTest::addColumn<int>("set");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<int>("defaultButton");
        QTest::newRow("1") << 1 << QStringList{"Ok", "Cancel"} << 1;
        QTest::newRow("2") << 2 << QStringList{"Ok", "Cancel"} << 0;
        QTest::newRow("3") << 3 << QStringList{"Yes", "No"} << 1;
        QTest::newRow("4") << 4 << QStringList{"Yes", "No"} << 0;
        QTest::newRow("5") << 5 << QStringList{"Yes", "No", "Cancel"} << 2;
        QTest::newRow("other") << 9 << QStringList{"Ok"} << 0;
    }
    void buttonSets()
    {
        QFETCH(int, set);
        QFETCH(QStringList, buttons);
        QFETCH(int, defaultButton);
        // The icon follows the dialog type, whatever the button set.
        SvMessageRequest request = SvMessageBox::requestFor(SvDialogQuestion, set, QStringLiteral("?"));
        QCOMPARE(request.icon, QStringLiteral("dialog_icon_question"));
        QCOMPARE(request.buttons, buttons);
        QCOMPARE(request.defaultButton, defaultButton);
    }

    /* The real box: a button gives its 1-based position, the default
     * button is the one Return presses, closing gives 0. */
    void messageBoxResults_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("result");
        QTest::newRow("first button") << "messageBoxButton1" << 1;
        QTest::newRow("second button") << "messageBoxButton2" << 2;
        QTest::newRow("third button") << "messageBoxButton3" << 3;
        QTest::newRow("Return presses the default") << "return" << 3;
        QTest::newRow("Escape") << "escape" << 0;
        QTest::newRow("closed by a status change") << "flag" << 0;
    }
    // The zero-delay timer fires once questionMessage is running its modal loop. acted shows a
    // dialog was found and driven; without one, the test fails at the QVERIFY(acted) check.
    void messageBoxResults()
    {
        QFETCH(QString, action);
        QFETCH(int, result);
        bool acted = false;
        QTimer::singleShot(0, [&] {
            QDialog *box = SvMessageBox::currentDialog();
            if (!box)
                return;
            QTRY_VERIFY(box->isVisible());
            acted = true;
            if (action == QLatin1String("return"))
                QTest::keyClick(box, Qt::Key_Return);
            else if (action == QLatin1String("escape"))
                QTest::keyClick(box, Qt::Key_Escape);
            else if (action == QLatin1String("flag"))
                SvMessageBox::stopModalWithFlag(1);
            else
                box->findChild<QPushButton *>(action)->click();
        });
        // setFlag(1) makes the box closable by stopModalWithFlag(1), which ends it with result 0.
        // resetFlag clears the flag again after the answer.
        SvMessageBox::setFlag(1);
        int answer = SvMessageBox::questionMessage(QStringLiteral("Go on?"), 5);
        SvMessageBox::resetFlag();
        QVERIFY(acted);
        QCOMPARE(answer, result);
        // Once questionMessage returns, no current dialog remains.
        QCOMPARE(SvMessageBox::currentDialog(), nullptr);
    }

    // stopModalWithFlag(0) does not match the box's flag 1, so the box stays open until its first
    // button gives 1.
    void aFlagOfTheOtherKindLeavesTheBoxOpen()
    {
        QTimer::singleShot(0, [] {
            SvMessageBox::stopModalWithFlag(0);
            if (QDialog *box = SvMessageBox::currentDialog())
                box->findChild<QPushButton *>(QStringLiteral("messageBoxButton1"))->click();
        });
        SvMessageBox::setFlag(1);
        int answer = SvMessageBox::questionMessage(QStringLiteral("Go on?"));
        SvMessageBox::resetFlag();
        QCOMPARE(answer, 1);
    }
};

SV_GUI_TEST_MAIN(ShellLogicTest)
#include "ShellLogicTest.moc"
