// What every category view shares, below any table or grid: the item list
// model and its visible list under QAbstractItemModelTester, the filter
// box's texts and typed-text mapping, and the filter, search and selection
// states over full and visible lists, reported to the delegate.
#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "GuiTestMain.h"
#include "platform/SvCommon.h"
#include "results/SvDataItem.h"
#include "results/SvResultTypes.h"
#include "results/SvSortDescriptor.h"
#include "views/SvCategoryViewController.h"
#include "views/SvViewRules.h"

#include "ViewTestItems.h"

// Registers SvCheck with the meta-type system so QTest::addColumn<SvCheck> and QFETCH can carry
// its values through the data rows.
Q_DECLARE_METATYPE(SvCheck)

namespace {

/* The smallest view: names searched, no order of its own. */
class PlainView : public SvCategoryViewController {
public:
    // One column titled "Name" with key "name". Its getter casts with dynamic_cast, so an item
    // that is not a ContactInfo gives an empty string instead of a bad read.
    PlainView()
        : SvCategoryViewController(SvResultContact,
                                   {SvItemColumn{"Name", QStringLiteral("name"), [](const SvDataItem &item) {
                                       auto *c = dynamic_cast<const ContactInfo *>(&item);
                                       return c ? c->name() : QString();
                                   }}})
    {
        // An item matches when it is a contact whose name holds the text, as judged by
        // SvViewRules::containsText. The "C4" row of filterSearchAndSelection expects this match
        // to ignore case.
        visible()->setSearchRule([](const SvDataItem &item, const QString &text) {
            auto *c = dynamic_cast<const ContactInfo *>(&item);
            return c && SvViewRules::containsText(c->name(), text);
        });
    }
    // Both lookups find children by object name and give null when none exists. The tests
    // dereference them directly, so they depend on the base controller naming its widgets
    // "filterBox" and "searchField".
    QComboBox *filterBox() { return findChild<QComboBox *>(QStringLiteral("filterBox")); }
    QLineEdit *searchField() { return findChild<QLineEdit *>(QStringLiteral("searchField")); }
};

// Keeps every reported selection state in order, so a test can check the last report or the whole
// sequence of reports.
struct Reports : SvCategoryViewDelegate {
    QList<SvCheck> states;
    void selectionChanged(SvCheck state, SvCategoryViewController *) override { states.append(state); }
};

/* Ten contacts "c0".."c9"; c1, c4 and c7 deleted. */
std::vector<SvDataItemPtr> tenContacts()
{
    std::vector<SvDataItemPtr> items;
    // i % 3 == 1 holds for i = 1, 4 and 7, so 3 of the 10 contacts are deleted and 7 exist. These
    // are the "(3)" and "(7)" counts the filter texts show later.
    for (int i = 0; i < 10; ++i)
        items.push_back(contact(QStringLiteral("c%1").arg(i), i % 3 == 1));
    return items;
}

// Reads the column-0 display text of each proxy row in row order, so comparisons check both which
// items are shown and their order.
QStringList visibleNames(const SvItemFilterProxy &proxy)
{
    QStringList names;
    for (int row = 0; row < proxy.rowCount(); ++row)
        names.append(proxy.index(row, 0).data().toString());
    return names;
}

} // namespace

class CategoryViewBaseTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function. Some tests switch to German, so the language is set back to
    // English before the English expected texts are compared.
    void init() { SvCommon::setLanguage(SvLanguageEnglish); }

    // The "empty list" row pins the zero case: 0 selected of 0 total is Off, not On.
    void selectionStateOfCounts_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("total");
        QTest::addColumn<SvCheck>("state");
        QTest::newRow("empty list") << 0 << 0 << SvCheckOff;
        QTest::newRow("none") << 0 << 5 << SvCheckOff;
        QTest::newRow("some") << 2 << 5 << SvCheckMixed;
        QTest::newRow("all") << 5 << 5 << SvCheckOn;
    }
    void selectionStateOfCounts()
    {
        QFETCH(int, selected);
        QFETCH(int, total);
        QFETCH(SvCheck, state);
        QCOMPARE(SvViewRules::selectionState(selected, total), state);
    }

    // Each row gives a typed text and the entry index expected for it. Case and a trailing "(n)"
    // count are ignored. A text that names no whole entry, such as the bare word "deleted", or an
    // empty text falls back to index 0.
    void filterTextsAndTypedText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("index");
        QTest::newRow("entry text") << QStringLiteral("Show Only Deleted (3)") << 1;
        QTest::newRow("lower case with a count") << QStringLiteral("show only existing (7)") << 2;
        QTest::newRow("all") << QStringLiteral("SHOW ALL") << 0;
        QTest::newRow("nothing known") << QStringLiteral("deleted") << 0;
        QTest::newRow("empty") << QString() << 0;
    }
    void filterTextsAndTypedText()
    {
        QFETCH(QString, typed);
        QFETCH(int, index);
        QCOMPARE(SvViewRules::filterIndexOfText(typed), index);
        /* 10 items, 3 deleted. */
        QCOMPARE(SvViewRules::filterEntryText(0, 10, 3), QStringLiteral("Show All (10)"));
        QCOMPARE(SvViewRules::filterEntryText(1, 10, 3), QStringLiteral("Show Only Deleted (3)"));
        QCOMPARE(SvViewRules::filterEntryText(2, 10, 3), QStringLiteral("Show Only Existing (7)"));
    }

    void typedTextInAnotherLanguage()
    {
        SvCommon::setLanguage(SvLanguageGerman);
        const QString existed = SvTr("Show Only Existed");
        // Guards against a German table that failed to load. Without this check the next
        // comparison would only retest the English text.
        QVERIFY2(existed != QLatin1String("Show Only Existed"), "German table loaded");
        // Lower-cased German entry text with a count still maps to entry 2, so the mapping follows
        // the current language.
        QCOMPARE(SvViewRules::filterIndexOfText(existed.toLower() + QStringLiteral(" (7)")), 2);
    }

    /* Appending is an insertion in both models, under the model tester. */
    void modelsPassTheTesterWhileItemsArrive()
    {
        // static_cast is used because every non-null item appended in this test is a contact.
        SvItemListModel list({SvItemColumn{"Name", QStringLiteral("name"), [](const SvDataItem &item) {
            return static_cast<const ContactInfo &>(item).name();
        }}});
        SvItemFilterProxy proxy(&list);
        proxy.setSearchRule([](const SvDataItem &item, const QString &text) {
            return SvViewRules::containsText(static_cast<const ContactInfo &>(item).name(), text);
        });
        // Each tester checks every index and signal its model emits against Qt's model rules and
        // reports breaches as QtTest failures.
        QAbstractItemModelTester listTester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester proxyTester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // resets must stay 0, so appends have to arrive as row insertions. inserted sums the rows
        // of each insertion: 2 from the first append (the null entry is not inserted) plus 2 from
        // the second gives 4.
        int resets = 0, inserted = 0;
        connect(&list, &QAbstractItemModel::modelReset, this, [&] { ++resets; });
        connect(&list, &QAbstractItemModel::rowsInserted, this,
                [&](const QModelIndex &, int first, int last) { inserted += last - first + 1; });

        list.append({contact("Bea", false), nullptr, contact("adam", true)});
        // The order is set between the two appends, so "Cleo" and "Abe" must be placed into the
        // sorted list as they are inserted.
        proxy.setOrder(SvSortDescriptor(QStringLiteral("name"), true));
        list.append({contact("Cleo", false), contact("Abe", false)});
        QCOMPARE(resets, 0);
        QCOMPARE(inserted, 4);
        QCOMPARE(list.deletedCount(), 1);
        QCOMPARE(visibleNames(proxy), (QStringList{"adam", "Abe", "Bea", "Cleo"}));

        // Entry "only existed" together with search "E" leaves the existing names that contain an
        // e in any case. "adam" is dropped.
        proxy.applyFilter(SvViewRules::OnlyExisted, QStringLiteral("E"));
        QCOMPARE(visibleNames(proxy), (QStringList{"Abe", "Bea", "Cleo"}));
        // Rows added under an active filter are filtered as they arrive. "Eve" is deleted, "Rob"
        // has no e, so only "Ted" joins.
        list.append({contact("Eve", true), contact("Ted", false), contact("Rob", false)});
        QCOMPARE(visibleNames(proxy), (QStringList{"Abe", "Bea", "Cleo", "Ted"}));

        /* Checks change through the model; the counts follow. */
        QVERIFY(proxy.setData(proxy.index(1, 0), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(list.selectedCount(), 1);
        QVERIFY(proxy.itemAt(1)->isSelected());
        // Duplicates and out-of-range rows are ignored. Only rows 1 and 2 are newly selected, so
        // the count goes from 1 to 3.
        list.setRowsSelected({1, 2, 2, 99, -1}, true);
        QCOMPARE(list.selectedCount(), 3);
        list.setAllSelected(false);
        QCOMPARE(list.selectedCount(), 0);
        // An empty descriptor drops the order, and the visible rows return to arrival order.
        proxy.setOrder({});
        QCOMPARE(visibleNames(proxy), (QStringList{"Bea", "Cleo", "Abe", "Ted"}));
    }

    /* Filter entry, search text and selection over full and visible lists. */
    void filterSearchAndSelection_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shown");
        // The selection state the view reports over the full list after every visible row is
        // ticked. Ten of ten gives On, three or seven of ten give Mixed, and none gives Off.
        QTest::addColumn<SvCheck>("afterTickingShown"); /* reported, full list */
        QTest::newRow("all") << 0 << QString() << QStringList{"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9"}
                             << SvCheckOn;
        QTest::newRow("only deleted") << 1 << QString() << QStringList{"c1", "c4", "c7"} << SvCheckMixed;
        QTest::newRow("only existed") << 2 << QString() << QStringList{"c0", "c2", "c3", "c5", "c6", "c8", "c9"}
                                      << SvCheckMixed;
        QTest::newRow("deleted, search any case") << 1 << QStringLiteral("C4") << QStringList{"c4"} << SvCheckMixed;
        QTest::newRow("search matches nothing") << 0 << QStringLiteral("zz") << QStringList{} << SvCheckOff;
    }
    void filterSearchAndSelection()
    {
        QFETCH(int, filter);
        QFETCH(QString, search);
        QFETCH(QStringList, shown);
        QFETCH(SvCheck, afterTickingShown);

        PlainView view;
        Reports reports;
        view.setCategoryDelegate(&reports);
        view.appendItems(tenContacts());
        // Fills in the filter entries with the current counts. Entry 1 then reads "(3)".
        view.updateData();
        QCOMPARE(view.filterBox()->itemText(1), QStringLiteral("Show Only Deleted (3)"));
        // The search field stays hidden until scanOver is called.
        QVERIFY2(view.searchField()->isHidden(), "no search while scanning");
        view.scanOver();
        QVERIFY(!view.searchField()->isHidden());
        QCOMPARE(view.searchField()->placeholderText(), QStringLiteral("Search"));

        view.filterBox()->setCurrentIndex(filter);
        view.searchField()->setText(search);
        // Setting the box and the text does not filter by itself. doTextFilter applies both
        // together.
        view.doTextFilter();
        QCOMPARE(visibleNames(*view.visible()), shown);

        /* Tick every visible row as the user would, one check box at a time. */
        for (int row = 0; row < view.visible()->rowCount(); ++row)
            view.visible()->setData(view.visible()->index(row, 0), Qt::Checked, Qt::CheckStateRole);
        // getSelectionState counts the full list, while getCurrentSelectionState counts only the
        // visible rows. So "only deleted" gives Mixed for the full list but On for what is shown.
        QCOMPARE(view.getSelectionState(), afterTickingShown);
        QCOMPARE(view.getCurrentSelectionState(), shown.isEmpty() ? SvCheckOff : SvCheckOn);
        QCOMPARE(int(view.selectedItems().size()), int(shown.size()));

        /* Select all reaches hidden items too; clearing clears them. */
        view.selectOrUnselectAll(true);
        QCOMPARE(int(view.selectedItems().size()), 10);
        QCOMPARE(reports.states.last(), SvCheckOn);
        view.selectOrUnselectAll(false);
        QVERIFY(view.selectedItems().empty());
        QCOMPARE(reports.states.last(), SvCheckOff);
    }

    /* Items arriving after select-all, or while a filter hides them, stay
     * in the full list, and the report says they are not selected. */
    void itemsArrivingLaterKeepTheirPlace()
    {
        // "a" is deleted and "b" exists. With only deleted items shown, select-all still selects
        // both, and the first report is On.
        PlainView view;
        Reports reports;
        view.setCategoryDelegate(&reports);
        view.appendItems({contact("a", true), contact("b", false)});
        view.filterBox()->setCurrentIndex(SvViewRules::OnlyDeleted);
        view.doTextFilter();
        view.selectOrUnselectAll(true);
        // "c" and "d" arrive unselected, so 2 of 4 are selected and exactly one more report,
        // Mixed, follows. The deleted "d" also shows under the active filter.
        view.appendItems({contact("c", false), contact("d", true)});
        QCOMPARE(reports.states, (QList<SvCheck>{SvCheckOn, SvCheckMixed}));
        QCOMPARE(visibleNames(*view.visible()), (QStringList{"a", "d"}));
        view.filterBox()->setCurrentIndex(SvViewRules::ShowAll);
        view.doTextFilter();
        QCOMPARE(visibleNames(*view.visible()), (QStringList{"a", "b", "c", "d"}));
        // Refreshing the counts rewrites the entry texts but keeps the current entry.
        view.updateData();
        QCOMPARE(view.filterBox()->itemText(0), QStringLiteral("Show All (4)"));
        QCOMPARE(view.filterBox()->currentIndex(), 0);
    }

    void languageChangeKeepsCounts()
    {
        PlainView view;
        view.appendItems(tenContacts());
        view.updateData();
        SvCommon::setLanguage(SvLanguageGerman);
        // Relabels the filter entries with the same counts (7 existing), the search placeholder
        // and the column title from its untranslated "Name".
        view.languageChanged();
        QCOMPARE(view.filterBox()->itemText(2), SvTr("Show Only Existed") + QStringLiteral(" (7)"));
        QCOMPARE(view.searchField()->placeholderText(), SvTr("Search"));
        QCOMPARE(view.list()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), SvTr("Name"));
    }
};

SV_GUI_TEST_MAIN(CategoryViewBaseTest)
#include "CategoryViewBaseTest.moc"
