// The results screen as the scan and the user drive it: counts in the
// outline, the buttons through a scan, pause/resume/stop reaching the
// scan, the stop question, and the check boxes deciding "Recover".
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "GuiTestMain.h"
#include "SvMessageBox.h"
#include "platform/SvCommon.h"
#include "results/SvDataItem.h"
#include "results/SvResultTypes.h"
#include "screens/DataDisplayViewController.h"

namespace {

// A fresh, non-null item for every delivery; null items are tried separately in
// countsFollowTheItems.
SvDataItemPtr anItem()
{
    return std::make_shared<SvDataItem>();
}

} // namespace

class ResultsScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DataDisplayViewController> screen_;
    QStringList calls_;   /* what the screen asked of the scan */
    QStringList asked_;   /* questions shown */
    // What the message-box hook answers to every question, as a 1-based button position. 1 picks
    // "Stop" and 2 picks "Cancel" in the stop question.
    int answer_ = 1;

    // Widgets are found by object name, so these helpers and the tests depend on those names.
    QTreeWidget *outline() { return screen_->findChild<QTreeWidget *>(QStringLiteral("outline")); }
    // Index 0 is the title row, and category rows follow in the outline's order.
    QTreeWidgetItem *row(int index) { return outline()->topLevelItem(index); }
    QToolButton *tool(const char *name) { return screen_->findChild<QToolButton *>(QLatin1String(name)); }
    QPushButton *button(const char *name) { return screen_->findChild<QPushButton *>(QLatin1String(name)); }
    /* pause, stop, back, recover, progress area shown */
    QString buttons()
    {
        QString bits;
        // Same digit order as buttonsOf in the logic test, so the expected strings read alike.
        // isHidden is used rather than isVisible because isVisible also depends on ancestors being
        // shown.
        for (bool on : {tool("pauseButton")->isEnabled(), tool("stopButton")->isEnabled(),
                        button("backButton")->isEnabled(), button("recoverButton")->isEnabled(),
                        !screen_->findChild<QWidget *>(QStringLiteral("progressArea"))->isHidden()})
            bits += on ? QLatin1Char('1') : QLatin1Char('0');
        return bits;
    }
    // The default progress of 0.02 stays under the 4 % edge, so deliveries alone never enable
    // pause, and -1 leaves the remaining time unknown.
    void deliver(unsigned type, int times = 1, float progress = 0.02f)
    {
        for (int i = 0; i < times; ++i)
            screen_->onReceive(type, anItem(), progress, -1);
    }

private Q_SLOTS:
    // Runs before every test. English is set so captions can be compared as English text. The hook
    // answers questions without showing a box and records each one as "message|buttons|default
    // index".
    void init()
    {
        SvCommon::setLanguage(SvLanguageEnglish);
        calls_.clear();
        asked_.clear();
        answer_ = 1;
        SvMessageBox::setAnswerHookForTesting([this](const SvMessageRequest &request) {
            asked_.append(request.message + QLatin1Char('|') + request.buttons.join(QLatin1Char(',')) +
                          QLatin1Char('|') + QString::number(request.defaultButton));
            return std::optional<int>(answer_);
        });
        screen_ = std::make_unique<DataDisplayViewController>();
        // The three callbacks are pause, resume and stop, in that order, each logging its name in
        // calls_.
        screen_->setScanControl({[this] { calls_ << QStringLiteral("pause"); },
                                 [this] { calls_ << QStringLiteral("resume"); },
                                 [this] { calls_ << QStringLiteral("stop"); }});
        screen_->resize(900, 600);
        screen_->show();
    }
    // The hook is cleared with an empty function after the screen is dropped, so later tests see
    // the real message box.
    void cleanup()
    {
        screen_.reset();
        SvMessageBox::setAnswerHookForTesting({});
    }

    void countsFollowTheItems()
    {
        screen_->initLeftListWithFlags(SvScanContacts | SvScanWhatsApp);
        // Contacts plus WhatsApp gives the title, the contacts row and WhatsApp's two rows: 4
        // rows.
        QCOMPARE(outline()->topLevelItemCount(), 4);
        screen_->onBegin();
        QCOMPARE(row(1)->text(0), QStringLiteral("Contacts(0)"));
        QVERIFY2(!(row(1)->flags() & Qt::ItemIsEnabled), "an empty category is greyed and cannot be chosen");
        deliver(SvResultContact);
        QCOMPARE(row(1)->text(0), QStringLiteral("Contacts(1)"));
        QVERIFY(row(1)->flags() & Qt::ItemIsEnabled);
        deliver(SvResultContact);
        // WhatsApp media count only on the attachments row; the WhatsApp row stays at 0.
        deliver(SvResultWhatsAppMedia, 3);
        QCOMPARE(row(1)->text(0), QStringLiteral("Contacts(2)"));
        QCOMPARE(row(2)->text(0), QStringLiteral("WhatsApp(0)"));
        QCOMPARE(row(3)->text(0), QStringLiteral("WhatsApp Attachments(3)"));
        QCOMPARE(screen_->itemsOf(SvResultWhatsAppMedia).size(), size_t(3));

        /* Categories not chosen, unknown codes and empty items count nowhere. */
        for (unsigned type : {unsigned(SvResultPhoto), 10u, 0xFFFFFFFFu})
            deliver(type);
        // A null item does not count, yet its progress of 0.03 still moves the bar to 3 below.
        screen_->onReceive(SvResultContact, nullptr, 0.03f, -1);
        QCOMPARE(row(1)->text(0), QStringLiteral("Contacts(2)"));
        QCOMPARE(screen_->itemsOf(SvResultPhoto).size(), size_t(0));
        QCOMPARE(screen_->findChild<QProgressBar *>(QStringLiteral("progressBar"))->value(), 3);

        /* A new language keeps the counts. */
        SvCommon::setLanguage(SvLanguageGerman);
        // Only the count suffix is checked, since the German captions are not fixed here.
        screen_->languageChanged();
        QVERIFY(row(1)->text(0).endsWith(QStringLiteral("(2)")));
        QVERIFY(row(3)->text(0).endsWith(QStringLiteral("(3)")));
    }

    // The label changes only on SvResultProgress; an item's own remaining-time value (10 here) is
    // ignored.
    void remainingTimeShownOnProgressOnly()
    {
        screen_->initLeftListWithFlags(SvScanContacts);
        screen_->onBegin();
        auto *label = screen_->findChild<QLabel *>(QStringLiteral("remainTimeLabel"));
        QCOMPARE(label->text(), QStringLiteral("Remaining time: Calculating..."));
        screen_->onReceive(SvResultProgress, nullptr, 0.5f, 3725);
        QCOMPARE(label->text(), QStringLiteral("Remaining time: 01:02:05"));
        screen_->onReceive(SvResultContact, anItem(), 0.5f, 10);
        QCOMPARE(label->text(), QStringLiteral("Remaining time: 01:02:05"));
        screen_->onReceive(SvResultProgress, nullptr, 0.6f, -2);
        QCOMPARE(label->text(), QStringLiteral("Remaining time: Stopping..."));
    }

    void buttonsReachTheScan()
    {
        screen_->initLeftListWithFlags(SvScanContacts);
        screen_->onBegin();
        QCOMPARE(buttons(), QStringLiteral("01001"));
        // 0.04 keeps pause off and 0.0401 enables it, matching the logic test's edge.
        deliver(SvResultProgress, 1, 0.04f);
        QCOMPARE(buttons(), QStringLiteral("01001"));
        deliver(SvResultProgress, 1, 0.0401f);
        QCOMPARE(buttons(), QStringLiteral("11001"));

        // Each pause click reaches the scan once, alternating between pause and resume.
        tool("pauseButton")->click();
        QVERIFY(!screen_->isScanning());
        tool("pauseButton")->click();
        QVERIFY(screen_->isScanning());
        QCOMPARE(calls_, (QStringList{"pause", "resume"}));

        answer_ = 2; /* "Cancel" */
        tool("stopButton")->click();
        // Cancelling leaves the buttons as they were and sends no stop to the scan.
        QCOMPARE(buttons(), QStringLiteral("11001"));
        answer_ = 1;
        tool("stopButton")->click();
        // Both stop clicks asked the question: Stop and Cancel, with the default at 0-based index
        // 1.
        QCOMPARE(asked_.size(), 2);
        QCOMPARE(asked_.first(),
                 QStringLiteral("The scanning process can not be resumed at this stage. Are you sure you wish to "
                                "stop scanning?|Stop,Cancel|1"));
        QCOMPARE(calls_, (QStringList{"pause", "resume", "stop"}));
        // After a confirmed stop, pause and stop are off and later progress cannot turn them on
        // again.
        QCOMPARE(buttons(), QStringLiteral("00001"));
        deliver(SvResultProgress, 1, 0.5f);
        QCOMPARE(buttons(), QStringLiteral("00001"));

        // Nothing was ticked, so at the end only back is on and recover stays off.
        screen_->onEnd();
        QCOMPARE(buttons(), QStringLiteral("00100"));
        QVERIFY(screen_->isScanEnd());
    }

    // The hook ends the scan while the stop question is open, then answers Stop. Since the scan
    // has already ended, no stop reaches it and the buttons show the ended state.
    void stopConfirmedAfterTheEndChangesNothing()
    {
        screen_->initLeftListWithFlags(SvScanContacts);
        screen_->onBegin();
        SvMessageBox::setAnswerHookForTesting([this](const SvMessageRequest &) {
            screen_->onEnd(); /* the scan ends while the question is open */
            return std::optional<int>(1);
        });
        tool("stopButton")->click();
        QVERIFY(calls_.isEmpty());
        QCOMPARE(buttons(), QStringLiteral("00100"));
    }

    // Reaching 99 % while paused turns both pause and stop off.
    void finishingWhilePausedDisablesBoth()
    {
        screen_->initLeftListWithFlags(SvScanContacts);
        screen_->onBegin();
        deliver(SvResultProgress, 1, 0.5f);
        tool("pauseButton")->click();
        deliver(SvResultProgress, 1, 0.99f);
        QCOMPARE(buttons(), QStringLiteral("00001"));
    }

    void checkBoxesDecideRecover()
    {
        // Rows: 1 contacts, 2 calls, 3 messages. Messages never receives an item.
        screen_->initLeftListWithFlags(SvScanContacts | SvScanCallHistory | SvScanMessages);
        screen_->onBegin();
        deliver(SvResultContact);
        deliver(SvResultCall, 2);
        /* Row 3 (messages) stays empty and takes no part. */
        row(1)->setCheckState(0, Qt::Checked); /* what a click on the box does */
        QCOMPARE(row(1)->checkState(0), Qt::Checked);
        // Calls is still off, so the title row shows mixed.
        QCOMPARE(row(0)->checkState(0), Qt::PartiallyChecked);
        row(2)->setCheckState(0, Qt::Checked);
        // Both rows with items are on, so the title is on, even though the empty messages row is
        // off.
        QCOMPARE(row(0)->checkState(0), Qt::Checked);
        QCOMPARE(row(3)->checkState(0), Qt::Unchecked);

        /* A view reports some of its items chosen; a click on that box clears it. */
        screen_->selectionChanged(SvCheckMixed, SvResultCall);
        QCOMPARE(row(2)->checkState(0), Qt::PartiallyChecked);
        QCOMPARE(row(0)->checkState(0), Qt::PartiallyChecked);
        // The screen treats the change as a click on the old state, so a mixed row goes to off
        // even though Checked was asked for.
        row(2)->setCheckState(0, Qt::Checked);
        QCOMPARE(row(2)->checkState(0), Qt::Unchecked);

        /* The title box: mixed becomes on, the rows with items follow; no "Recover" during the scan. */
        row(0)->setCheckState(0, Qt::Checked);
        QCOMPARE(row(0)->checkState(0), Qt::Checked);
        QCOMPARE(row(1)->checkState(0), Qt::Checked);
        QCOMPARE(row(2)->checkState(0), Qt::Checked);
        QCOMPARE(row(3)->checkState(0), Qt::Unchecked);
        // Something is ticked, yet recover waits for the end of the scan.
        QVERIFY(!button("recoverButton")->isEnabled());
        screen_->onEnd();
        QVERIFY(button("recoverButton")->isEnabled());

        // Clearing the title clears the rows, and with nothing ticked recover goes off again.
        row(0)->setCheckState(0, Qt::Unchecked);
        QCOMPARE(row(1)->checkState(0), Qt::Unchecked);
        QVERIFY(!button("recoverButton")->isEnabled());
    }

    void emptyRowBoxDoesNothing()
    {
        screen_->initLeftListWithFlags(SvScanContacts | SvScanCallHistory);
        screen_->onBegin();
        deliver(SvResultContact);
        // The calls row has no items, so its box snaps back and the title is unaffected.
        row(2)->setCheckState(0, Qt::Checked);
        QCOMPARE(row(2)->checkState(0), Qt::Unchecked);
        QCOMPARE(row(0)->checkState(0), Qt::Unchecked);
    }

    void dotsMoveOnlyWhileScanning()
    {
        screen_->initLeftListWithFlags(SvScanContacts);
        screen_->onBegin();
        // The label reads the caption, a space, then the dots. While paused, new dots are ignored
        // and the old text stays.
        auto *label = screen_->findChild<QLabel *>(QStringLiteral("scanningLabel"));
        screen_->dotsString(QStringLiteral(".."));
        QCOMPARE(label->text(), SvTr("Scanning device, please wait") + QStringLiteral(" .."));
        deliver(SvResultProgress, 1, 0.5f);
        tool("pauseButton")->click();
        screen_->dotsString(QStringLiteral("..."));
        QCOMPARE(label->text(), SvTr("Scanning device, please wait") + QStringLiteral(" .."));
    }

    void feedOutlivesTheScreen()
    {
        // The feed is taken before the outline is set up and is kept by the test after the screen
        // is dropped. Calls through it reach the screen only while the screen exists.
        DataParseDelegatePtr feed = screen_->makeScanDelegate();
        screen_->initLeftListWithFlags(SvScanContacts);
        feed->onBegin();
        feed->onReceive(SvResultContact, anItem(), 0.1f, 5);
        QCOMPARE(row(1)->text(0), QStringLiteral("Contacts(1)"));
        screen_.reset();
        feed->onReceive(SvResultContact, anItem(), 0.2f, 4); /* must not touch the dropped screen */
        // Ending through the feed after the screen is gone is covered too.
        feed->onEnd();
    }
};

SV_GUI_TEST_MAIN(ResultsScreenTest)
#include "ResultsScreenTest.moc"
