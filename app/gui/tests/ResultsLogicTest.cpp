// The results screen's rules without a window: the outline for a mask,
// the buttons through a scan (with the 4 % and 99 % edges), the
// remaining-time text and the three-state check boxes.
#include <QTest>

#include "GuiTestMain.h"
#include "SvResultsLogic.h"

// Registers SvCheck with Qt's meta-type system, so it can serve as a QTest data column type and be
// read back by QFETCH in rowClick and titleFromRows.
Q_DECLARE_METATYPE(SvCheck)

namespace {

// Reduces an outline to its icon names, so a whole outline can be compared in one QCOMPARE. A
// mismatch then prints readable names instead of row structs.
QStringList iconsOf(const std::vector<SvOutlineRow> &rows)
{
    QStringList icons;
    for (const SvOutlineRow &row : rows)
        icons.append(QString::fromLatin1(row.icon));
    return icons;
}

/* Buttons as one word each: pause, stop, back, recover, progress area. */
QString buttonsOf(const SvScanButtons &b)
{
    QString bits;
    // The order of this list fixes each digit's position. For example, "01001" reads as pause off,
    // stop on, back off, recover off and progress area shown.
    for (bool on : {b.pauseEnabled(), b.stopEnabled(), b.backEnabled(), b.recoverEnabled(), b.progressShown()})
        bits += on ? QLatin1Char('1') : QLatin1Char('0');
    return bits;
}

} // namespace

class ResultsLogicTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a category mask with the icons expected, the title row first. The
    // "everything" row gives the bit order: contacts 1, call 2, messages 4, WhatsApp 8 (two rows),
    // gallery 16, videos 32, audio 64, documents 128.
    void outlineForMask_data()
    {
        QTest::addColumn<unsigned>("mask");
        QTest::addColumn<QStringList>("icons");
        QTest::newRow("WhatsApp brings two rows")
            << 8u << QStringList{"tittle", "leftOutline_Whatsapp", "leftOutline_WatsappAttachments"};
        QTest::newRow("videos before audio")
            << (32u | 64u) << QStringList{"tittle", "leftOutline_Videos", "leftOutline_Audio"};
        QTest::newRow("nothing chosen") << 0u << QStringList{"tittle"};
        // 0x100 | 1 is 257. Only the low eight bits pick categories, so the result matches mask 1
        // alone.
        QTest::newRow("high bits ignored") << (0x100u | 1u) << QStringList{"tittle", "leftOutline_Contacts"};
        QTest::newRow("everything") << 255u
                                    << QStringList{"tittle", "leftOutline_Contacts", "leftOutline_Call",
                                                   "leftOutline_Messages", "leftOutline_Whatsapp",
                                                   "leftOutline_WatsappAttachments", "leftOutline_Gallery",
                                                   "leftOutline_Videos", "leftOutline_Audio", "leftOutline_Documents"};
    }
    void outlineForMask()
    {
        QFETCH(unsigned, mask);
        QFETCH(QStringList, icons);
        // Even mask 0 yields the title row, which is why rows.front() below is always valid for
        // this data.
        const std::vector<SvOutlineRow> rows = SvResultsLogic::rowsForMask(mask);
        QCOMPARE(iconsOf(rows), icons);
        QVERIFY(rows.front().isTitle);
        // Every row starts with a count of 0. Each category row's resultType must map back to that
        // row's own index, computed from its address because range-for gives no index.
        for (const SvOutlineRow &row : rows) {
            QCOMPARE(row.count, 0);
            if (!row.isTitle)
                QCOMPARE(SvResultsLogic::rowOfResultType(rows, row.resultType), int(&row - rows.data()));
        }
    }

    void resultTypesFindTheirRows()
    {
        const std::vector<SvOutlineRow> all = SvResultsLogic::rowsForMask(255);
        // The row found for result type 7 must carry tag 7, so type and tag agree for the same
        // category.
        QCOMPARE(all[SvResultsLogic::rowOfResultType(all, 7)].tag, 7); /* Videos at 7 */
        QCOMPARE(all[SvResultsLogic::rowOfResultType(all, 8)].tag, 8);
        // Mask 1 | 128 yields title, contacts and documents, so the documents row's type 9 lands
        // at index 2.
        const std::vector<SvOutlineRow> some = SvResultsLogic::rowsForMask(1 | 128);
        QCOMPARE(SvResultsLogic::rowOfResultType(some, 9), 2);
        // Types absent from this outline, including 0 and the all-ones value, report -1 rather
        // than a row.
        for (unsigned absent : {0u, 2u, 10u, 0xFFFFFFFFu})
            QCOMPARE(SvResultsLogic::rowOfResultType(some, absent), -1);
        // caption puts the count in place of the %d placeholder.
        QCOMPARE(SvResultsLogic::caption(QStringLiteral("Contacts(%d)"), 2), QStringLiteral("Contacts(2)"));
    }

    // Each row's usage event, in outline order; the title row carries 0.
    void usageEventsOfTheRows()
    {
        QList<int> events;
        for (const SvOutlineRow &row : SvResultsLogic::rowsForMask(255))
            events.append(row.usageEvent);
        QCOMPARE(events, (QList<int>{0, 12402, 12401, 12403, 12415, 12416, 12411, 12429, 12430, 12420}));
    }

    // -2 means stopping, and -1 or any other negative means not yet known. Non-negative seconds
    // become hh:mm:ss: 3725 = 3600 + 2·60 + 5 gives 01:02:05. The hour field widens past two
    // digits instead of wrapping, so 360000 / 3600 gives 100 hours.
    void remainingTime_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("stopping") << -2 << "Remaining time: Stopping...";
        QTest::newRow("not known") << -1 << "Remaining time: Calculating...";
        QTest::newRow("odd negative") << -7 << "Remaining time: Calculating...";
        QTest::newRow("zero") << 0 << "Remaining time: 00:00:00";
        QTest::newRow("hour, minutes, seconds") << 3725 << "Remaining time: 01:02:05";
        QTest::newRow("over a hundred hours") << 360000 << "Remaining time: 100:00:00";
    }
    void remainingTime()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(SvResultsLogic::remainingTimeText(seconds), text);
    }

    /* Each step is an event and the buttons after it: pause, stop, back,
     * recover, progress area shown. */
    void buttonsThroughAScan_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("expected");
        // Progress 0.04 leaves pause off while 0.0401 turns it on, so pause needs progress
        // strictly above 4 %. At 0.99 pause and stop both go off. End leaves only back on and
        // hides the progress area.
        QTest::newRow("run to the end")
            << QStringList{"begin", "0.04", "0.0401", "0.5", "0.99", "end"}
            << QStringList{"01001", "01001", "11001", "11001", "00001", "00100"};
        // Pausing and resuming change the phase but not the buttons: both stay usable in either
        // state.
        QTest::newRow("paused then resumed")
            << QStringList{"begin", "0.3", "pause", "0.5", "pause"}
            << QStringList{"01001", "11001", "11001", "11001", "11001"};
        // 0.995 passes the 99 % edge, which disables pause and stop even while paused.
        QTest::newRow("99 % while paused")
            << QStringList{"begin", "0.3", "pause", "0.995"} << QStringList{"01001", "11001", "11001", "00001"};
        // After a confirmed stop, later progress never turns pause or stop back on.
        QTest::newRow("stop keeps pause off")
            << QStringList{"begin", "0.3", "stop", "0.6", "end"}
            << QStringList{"01001", "11001", "00001", "00001", "00100"};
        QTest::newRow("stop before 4 %")
            << QStringList{"begin", "stop", "0.05"} << QStringList{"01001", "00001", "00001"};
        // A selection made during the scan does not enable recover until the scan ends: "01001"
        // after ticking, "00110" at the end.
        QTest::newRow("ended with something ticked")
            << QStringList{"begin", "ticked", "end"} << QStringList{"01001", "01001", "00110"};
        // Toggling pause while it is disabled leaves the phase alone, and 0.02 stays below the 4 %
        // edge.
        QTest::newRow("pause ignored while disabled")
            << QStringList{"begin", "pause", "0.02"} << QStringList{"01001", "01001", "01001"};
    }
    void buttonsThroughAScan()
    {
        QFETCH(QStringList, events);
        QFETCH(QStringList, expected);
        SvScanButtons buttons;
        QStringList seen;
        // Any event that is not a keyword is read as a progress fraction through toFloat.
        for (const QString &event : events) {
            if (event == QLatin1String("begin"))
                buttons.begin();
            else if (event == QLatin1String("pause"))
                buttons.togglePause();
            else if (event == QLatin1String("stop"))
                buttons.stopConfirmed();
            else if (event == QLatin1String("end"))
                buttons.end();
            else if (event == QLatin1String("ticked"))
                buttons.setAnySelected(true);
            else
                buttons.progress(event.toFloat());
            // A snapshot after every event lets one comparison show the whole sequence when a step
            // differs.
            seen.append(buttonsOf(buttons));
        }
        QCOMPARE(seen, expected);
    }

    // isScanning is true only in the Scanning phase. It is false both while paused and while
    // stopping.
    void pauseAlternates()
    {
        SvScanButtons buttons;
        buttons.begin();
        QVERIFY(buttons.isScanning());
        buttons.progress(0.5f);
        buttons.togglePause();
        QCOMPARE(buttons.phase(), SvScanButtons::Phase::Paused);
        QVERIFY(!buttons.isScanning());
        buttons.togglePause();
        QCOMPARE(buttons.phase(), SvScanButtons::Phase::Scanning);
        buttons.stopConfirmed();
        QCOMPARE(buttons.phase(), SvScanButtons::Phase::Stopping);
        QVERIFY(!buttons.isScanning());
        buttons.end();
        buttons.stopConfirmed(); /* a late confirmation changes nothing */
        QCOMPARE(buttons.phase(), SvScanButtons::Phase::Ended);
    }

    // A mixed row goes to off on a click, unlike the title box in titleClick, where mixed goes to
    // on.
    void rowClick_data()
    {
        QTest::addColumn<SvCheck>("before");
        QTest::addColumn<SvCheck>("after");
        QTest::newRow("off") << SvCheckOff << SvCheckOn;
        QTest::newRow("on") << SvCheckOn << SvCheckOff;
        QTest::newRow("mixed clears") << SvCheckMixed << SvCheckOff;
    }
    void rowClick()
    {
        QFETCH(SvCheck, before);
        QFETCH(SvCheck, after);
        QCOMPARE(SvResultsLogic::rowClicked(before), after);
    }

    // No rows gives off. Any mixed row, or on and off together, gives mixed. Only all rows on
    // gives on.
    void titleFromRows_data()
    {
        QTest::addColumn<std::vector<SvCheck>>("rows");
        QTest::addColumn<SvCheck>("title");
        QTest::newRow("no rows with items") << std::vector<SvCheck>{} << SvCheckOff;
        QTest::newRow("all off") << std::vector<SvCheck>{SvCheckOff, SvCheckOff} << SvCheckOff;
        QTest::newRow("one on one off") << std::vector<SvCheck>{SvCheckOn, SvCheckOff} << SvCheckMixed;
        QTest::newRow("both on") << std::vector<SvCheck>{SvCheckOn, SvCheckOn} << SvCheckOn;
        QTest::newRow("only a mixed one") << std::vector<SvCheck>{SvCheckMixed} << SvCheckMixed;
        QTest::newRow("on and mixed") << std::vector<SvCheck>{SvCheckOn, SvCheckMixed} << SvCheckMixed;
    }
    void titleFromRows()
    {
        QFETCH(std::vector<SvCheck>, rows);
        QFETCH(SvCheck, title);
        QCOMPARE(SvResultsLogic::titleState(rows), title);
    }

    void titleClick()
    {
        QCOMPARE(SvResultsLogic::titleClicked(SvCheckOff), SvCheckOn);
        QCOMPARE(SvResultsLogic::titleClicked(SvCheckMixed), SvCheckOn);
        QCOMPARE(SvResultsLogic::titleClicked(SvCheckOn), SvCheckOff);
    }
};

SV_GUI_TEST_MAIN(ResultsLogicTest)
#include "ResultsLogicTest.moc"
