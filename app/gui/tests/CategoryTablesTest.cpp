// The category tables as the user works them (offscreen, found by object
// name): filter and search, the contact detail, the header check box,
// row check boxes, sorting that keeps the current and ticked items, the
// conversation thread as bubbles, language changes; and the results
// screen making, showing and feeding the views and tying their selection
// to its outline.
#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>

#include "GuiTestMain.h"
#include "platform/SvCommon.h"
#include "results/SvDataItem.h"
#include "results/SvResultTypes.h"
#include "screens/DataDisplayViewController.h"
#include "views/CallHistoryViewController.h"
#include "views/ContactsViewController.h"
#include "views/MessagesViewController.h"
#include "views/SvCategoryViews.h"
#include "views/SvCheckHeader.h"
#include "views/SvMessageThread.h"
#include "views/SvViewLook.h"

#include "ViewTestItems.h"

// Registers SvCheck with Qt's meta-type system so it can be stored in a QVariant.
Q_DECLARE_METATYPE(SvCheck)

namespace {

// Builds a call entry whose phone is "+4930" followed by the name and whose duration is 65
// seconds, which the table shows as 00:01:05; the date must be an ISO string.
CallHistoryInfoPtr call(const QString &name, const QString &date, bool deleted, int type = 0)
{
    auto item = std::make_shared<CallHistoryInfo>();
    item->setName(name);
    item->setPhone(QStringLiteral("+4930") + name);
    item->setDate(QDateTime::fromString(date, Qt::ISODate));
    item->setType(type);
    item->setDuration(65);
    item->setIsDeleted(deleted);
    return item;
}

// Builds a conversation from texts, each with a sent flag. Every message carries one fixed date
// and time, which the bubble's date role later reads back.
MessagesInfoPtr conversation(const QString &to, bool deleted, const QList<std::pair<QString, bool>> &texts)
{
    auto item = std::make_shared<MessagesInfo>();
    item->setToPhoneNumber(to);
    item->setIsDeleted(deleted);
    MessageList messages;
    for (const auto &[text, sent] : texts) {
        auto message = std::make_shared<MessageInfo>();
        message->setContent(text);
        message->setIsSend(sent);
        message->setDate(QDateTime(QDate(2024, 5, 1), QTime(9, 30)));
        messages.append(message);
    }
    item->setMessages(messages);
    return item;
}

// Records every selection state a category view reports, in order, so a test can check the last
// one.
struct Reports : SvCategoryViewDelegate {
    QList<SvCheck> states;
    void selectionChanged(SvCheck state, SvCategoryViewController *) override { states.append(state); }
};

// Reads the display text of one column in the table's current row order, so the result reflects
// filtering, search and sorting.
QStringList column(const QTableView *table, int col = 0)
{
    QStringList texts;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        texts.append(table->model()->index(row, col).data().toString());
    return texts;
}

// Collects the column 0 texts of rows whose check state is Checked, in row order.
QStringList ticked(const QTableView *table)
{
    QStringList texts;
    for (int row = 0; row < table->model()->rowCount(); ++row) {
        const QModelIndex cell = table->model()->index(row, 0);
        if (cell.data(Qt::CheckStateRole).toInt() == Qt::Checked)
            texts.append(cell.data().toString());
    }
    return texts;
}

/* Clicks the check box of a row as the user would. */
void clickRowCheck(QTableView *table, int row)
{
    // Recomputes the check indicator's rectangle the way the style lays out an item cell. An icon
    // gives the cell a decoration, which moves the box, so the feature flags must match the cell's
    // data for the click to land on the box.
    const QModelIndex cell = table->model()->index(row, 0);
    QStyleOptionViewItem option;
    option.initFrom(table->viewport());
    option.rect = table->visualRect(cell);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    if (cell.data(Qt::DecorationRole).isValid())
        option.features |= QStyleOptionViewItem::HasDecoration;
    option.decorationSize = table->iconSize();
    const QRect box = table->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, table);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, box.center());
}

void clickHeaderSection(QTableView *table, int section)
{
    QHeaderView *header = table->horizontalHeader();
    // The click point is the middle of the section in the header viewport's coordinates, which
    // include any scroll offset.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                             header->height() / 2));
}

// Clears the field first so earlier text is not extended, types the text as key clicks, then fires
// the search action to apply it.
void search(SvCategoryViewController *view, const QString &text)
{
    auto *field = view->findChild<QLineEdit *>(QStringLiteral("searchField"));
    field->clear();
    QTest::keyClicks(field, text);
    view->findChild<QAction *>(QStringLiteral("searchAction"))->trigger();
}

} // namespace

class CategoryTablesTest : public QObject {
    Q_OBJECT

    template <class View>
    std::unique_ptr<View> shown(std::unique_ptr<View> view)
    {
        // Each view is shown at 900 by 500 and has scanOver called before items arrive; the caller
        // owns it through the returned pointer.
        view->resize(900, 500);
        view->show();
        view->scanOver();
        return view;
    }

private Q_SLOTS:
    // Runs before every test, so captions compare against English even after a test has switched
    // to German.
    void init() { SvCommon::setLanguage(SvLanguageEnglish); }

    /* Only deleted contacts whose name or any number holds the text. */
    void contactsFilterAndSearch()
    {
        auto view = shown(std::make_unique<ContactsViewController>());
        view->appendItems({contact("Anna Berg", true, {"0170 111"}), contact("anna Ek", false),
                           contact("Bert", true, {"0301", "0170 ANNA"}), contact("Carl", true),
                           contact("Dora", false, {"anna"})});
        view->updateData();
        auto *table = view->findChild<QTableView *>(QStringLiteral("itemTable"));
        auto *filter = view->findChild<QComboBox *>(QStringLiteral("filterBox"));
        // Anna Berg, Bert and Carl are deleted, so the filter's second entry counts 3. Deleted
        // rows come first, and the phone column shows only the first number.
        QCOMPARE(filter->itemText(1), QStringLiteral("Show Only Deleted (3)"));
        QCOMPARE(column(table), (QStringList{"Anna Berg", "Bert", "Carl", "Dora", "anna Ek"}));
        QCOMPARE(column(table, 1), (QStringList{"0170 111", "0301", "", "anna", ""}));

        view->setCurrentRow(2); /* Carl */
        filter->setFocus();
        QTest::keyClick(filter, Qt::Key_Down);
        QCOMPARE(filter->currentIndex(), 1);
        QCOMPARE(column(table), (QStringList{"Anna Berg", "Bert", "Carl"}));
        // Carl survives the deleted-only filter, so it stays current at row 2. The search then
        // drops Carl, so the current row moves to 0 and the detail follows Anna Berg.
        QCOMPARE(view->currentRow(), 2);
        search(view.get(), QStringLiteral("anna"));
        // The search ignores case and looks at every number: Bert matches through its second
        // number, while Dora matches too but is not deleted.
        QCOMPARE(column(table), (QStringList{"Anna Berg", "Bert"}));
        QCOMPARE(view->currentRow(), 0);
        QCOMPARE(view->findChild<QLabel *>(QStringLiteral("contactDetailTitle"))->text(), QStringLiteral("Anna Berg"));
        QVERIFY(table->model()->index(0, 0).data(Qt::ForegroundRole).value<QColor>() == SvViewLook::kDeletedText);

        /* The clear button brings everything back under the filter. */
        view->findChild<QLineEdit *>(QStringLiteral("searchField"))->clear();
        // Clearing the field restores the rows without triggering the search action, and the
        // deleted-only filter still holds.
        QCOMPARE(column(table), (QStringList{"Anna Berg", "Bert", "Carl"}));
    }

    void contactDetailOfTheCurrentRow()
    {
        auto view = shown(std::make_unique<ContactsViewController>());
        // The name carries markup, and the title shows it as literal text. The detail lists both
        // numbers and then the address, three entries in all.
        auto two = contact("<b>Ada</b>", false, {"111", "222"});
        two->setAddress(QStringLiteral("Main Street 1"));
        view->appendItems({two, contact("Bo", false)});
        view->updateData();
        auto *table = view->findChild<QTableView *>(QStringLiteral("itemTable"));
        QCOMPARE(view->currentRow(), 0);
        const QList<ContactDetailItem> &entries = view->detailItems();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0].type, QStringLiteral("Phone Number"));
        QCOMPARE(entries[1].content, QStringLiteral("222"));
        QCOMPARE(entries[2].type, QStringLiteral("Address"));
        QCOMPARE(view->findChild<QLabel *>(QStringLiteral("contactDetailTitle"))->text(), QStringLiteral("<b>Ada</b>"));
        const QString shownText = view->findChild<QTextBrowser *>(QStringLiteral("contactDetail"))->toPlainText();
        QVERIFY2(shownText.contains(QStringLiteral("Main Street 1")), qPrintable(shownText));

        // A click on the phone cell of the second row, away from its check box, makes Bo current;
        // with no number or address, Bo's detail list is empty.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(1, 1)).center());
        QCOMPARE(view->currentRow(), 1);
        QVERIFY(view->detailItems().isEmpty());
        QVERIFY2(view->selectedItems().empty(), "a plain click makes a row current without ticking it");

        // After switching to German and calling languageChanged, detail types and column captions
        // are re-translated. Expected values go through SvTr too, so no German text is written
        // here.
        SvCommon::setLanguage(SvLanguageGerman);
        view->setCurrentRow(0);
        view->languageChanged();
        QCOMPARE(view->detailItems()[0].type, SvTr("Phone Number"));
        QCOMPARE(table->model()->headerData(1, Qt::Horizontal).toString(), SvTr("Phone"));
    }

    /* The header box selects the visible rows only; the report covers all. */
    void headerCheckBoxAndRowChecks()
    {
        auto view = shown(std::make_unique<CallHistoryViewController>());
        Reports reports;
        view->setCategoryDelegate(&reports);
        view->appendItems({call("a", "2024-01-01T10:00:00", true), call("b", "2024-01-02T10:00:00", false),
                           call("c", "2024-01-03T10:00:00", true)});
        view->updateData();
        auto *table = view->findChild<QTableView *>(QStringLiteral("itemTable"));
        auto *header = view->findChild<SvCheckHeader *>(QStringLiteral("tableHeader"));
        auto *filter = view->findChild<QComboBox *>(QStringLiteral("filterBox"));

        filter->setFocus();
        QTest::keyClick(filter, Qt::Key_Down);
        // Only a and c are deleted. The header box ticks just these two visible rows, so the
        // header reads On while the report, which covers b as well, is Mixed.
        QCOMPARE(column(table), (QStringList{"a", "c"}));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->checkBoxRect().center());
        QCOMPARE(ticked(table), (QStringList{"a", "c"}));
        QCOMPARE(reports.states.last(), SvCheckMixed);
        QCOMPARE(header->checkState(), SvCheckOn);

        // Unticking the second visible row also makes it current and turns the header Mixed.
        clickRowCheck(table, 1);
        QCOMPARE(ticked(table), QStringList{"a"});
        QCOMPARE(view->currentRow(), 1);
        QCOMPARE(header->checkState(), SvCheckMixed);

        // Back on all rows the header stays Mixed. Ticking the two unticked rows makes all three
        // ticked, so report and header read On, and the next header click clears every tick and
        // reports Off.
        QTest::keyClick(filter, Qt::Key_Up);
        QCOMPARE(header->checkState(), SvCheckMixed);
        clickRowCheck(table, 1); /* b, existing */
        clickRowCheck(table, 2); /* c */
        QCOMPARE(reports.states.last(), SvCheckOn);
        QCOMPARE(header->checkState(), SvCheckOn);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->checkBoxRect().center());
        QVERIFY(view->selectedItems().empty());
        QCOMPARE(reports.states.last(), SvCheckOff);

        // selectOrUnselectAll ticks every row without a click; the row order lists the deleted a
        // and c first.
        view->selectOrUnselectAll(true);
        QCOMPARE(header->checkState(), SvCheckOn);
        QCOMPARE(ticked(table), (QStringList{"a", "c", "b"}));
    }

    /* Sorting by a column keeps the current and ticked items, deleted first
     * both ways; the next updateData puts the default order back. */
    void sortingKeepsCurrentAndTicked()
    {
        auto view = shown(std::make_unique<CallHistoryViewController>());
        view->appendItems({call("d", "2024-03-01T10:00:00", false, 1), call("a", "2024-01-01T10:00:00", false, 5),
                           call("c", "2024-02-01T10:00:00", true), call("b", "2024-04-01T10:00:00", false)});
        view->updateData();
        auto *table = view->findChild<QTableView *>(QStringLiteral("itemTable"));
        // The default order puts the deleted c first, then the others by name. The type column
        // maps 0 to In, 1 to Out and 5 to Missed, and 65 seconds shows as 00:01:05.
        QCOMPARE(column(table), (QStringList{"c", "a", "b", "d"}));
        QCOMPARE(column(table, 3), (QStringList{"In", "Missed", "In", "Out"}));
        QCOMPARE(column(table, 4)[0], QStringLiteral("00:01:05"));
        clickRowCheck(table, 1); /* a */
        clickRowCheck(table, 3); /* d, now current */
        QCOMPARE(view->currentItem()->valueForKey(QStringLiteral("name")).toString(), QStringLiteral("d"));

        // Ascending by date after the deleted c gives a, d, b. The ticks stay on a and d, and d,
        // which is current, moves to row 2.
        clickHeaderSection(table, 2); /* Date, ascending */
        QCOMPARE(column(table), (QStringList{"c", "a", "d", "b"}));
        QCOMPARE(ticked(table), (QStringList{"a", "d"}));
        QCOMPARE(view->currentRow(), 2);
        // Descending keeps c first and reverses the rest to b, d, a, so d is again at row 2 and
        // the header shows descending.
        clickHeaderSection(table, 2); /* descending, deleted still first */
        QCOMPARE(column(table), (QStringList{"c", "b", "d", "a"}));
        QCOMPARE(view->currentRow(), 2);
        QCOMPARE(table->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

        // updateData drops the column sort and returns to the default order, keeping the ticks and
        // moving the current d to row 3.
        view->updateData();
        QCOMPARE(column(table), (QStringList{"c", "a", "b", "d"}));
        QCOMPARE(ticked(table), (QStringList{"a", "d"}));
        QCOMPARE(view->currentRow(), 3);
    }

    void conversationThreadAsBubbles()
    {
        auto view = shown(std::make_unique<MessagesViewController>(SvResultWhatsApp));
        // The tester watches the thread model for the whole test and fails it through QtTest on
        // any inconsistent change.
        QAbstractItemModelTester threadTester(view->threadModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        view->appendItems({conversation("Zoe", false, {{"hi", false}, {"hello there", true}, {"bye", false}}),
                           conversation("Max", true, {{"gone", true}})});
        view->updateData();
        auto *table = view->findChild<QTableView *>(QStringLiteral("itemTable"));
        auto *thread = view->findChild<QListView *>(QStringLiteral("messageThread"));
        auto *heading = view->findChild<QLabel *>(QStringLiteral("conversationHeading"));
        // The deleted conversation Max comes first and is current; its heading takes the deleted
        // colour and its thread holds one bubble.
        QCOMPARE(column(table), (QStringList{"Max", "Zoe"}));
        QCOMPARE(view->currentRow(), 0);
        QCOMPARE(heading->text(), QStringLiteral("To: Max"));
        QCOMPARE(heading->palette().color(QPalette::WindowText), SvViewLook::kDeletedText);
        QCOMPARE(thread->model()->rowCount(), 1);

        // Selecting Zoe switches the heading to the detail colour and the thread to three bubbles,
        // where right alignment marks a sent message.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(1, 0)).center());
        QCOMPARE(heading->text(), QStringLiteral("To: Zoe"));
        QCOMPARE(heading->palette().color(QPalette::WindowText), SvViewLook::kDetailText);
        QAbstractItemModel *bubbles = thread->model();
        QCOMPARE(bubbles->rowCount(), 3);
        QStringList sides;
        for (int row = 0; row < 3; ++row)
            sides << (bubbles->index(row, 0).data(Qt::TextAlignmentRole).toInt() == Qt::AlignRight ? "sent" : "received");
        QCOMPARE(sides, (QStringList{"received", "sent", "received"}));
        QCOMPARE(bubbles->index(1, 0).data().toString(), QStringLiteral("hello there"));
        QCOMPARE(bubbles->index(1, 0).data(SvThreadModel::DateTimeRole).toString(), QStringLiteral("2024-05-01 09:30:00"));
        /* Each bubble takes the height its text needs. */
        auto *longer = std::static_pointer_cast<MessagesInfo>(view->currentItem()).get();
        auto message = std::make_shared<MessageInfo>();
        // 600 x's with a space after each run of 20 give 30 words, long enough to wrap over
        // several lines. The new bubble must therefore be more than twice as tall as a one-line
        // one.
        message->setContent(QString(600, QLatin1Char('x')).replace(QRegularExpression("(x{20})"), "\\1 "));
        longer->appendMessages({message});
        view->updateData();
        QCOMPARE(bubbles->rowCount(), 4);
        QVERIFY(thread->visualRect(bubbles->index(3, 0)).height() > 2 * thread->visualRect(bubbles->index(0, 0)).height());

        // The search also reaches message text: only Zoe's thread holds "hello there", matched
        // regardless of case.
        search(view.get(), QStringLiteral("HELLO"));
        QCOMPARE(column(table), QStringList{"Zoe"});
    }

    /* The results screen: a view per category on its first item, shown
     * with its outline row, fed every item, its selection tied to the
     * outline's boxes both ways. */
    void resultsScreenHostsTheViews()
    {
        DataDisplayViewController screen;
        // setScanControl gets three callables that do nothing. The outline is built for contacts,
        // call history and gallery, and no contacts view exists before the first item arrives.
        screen.setScanControl({[] {}, [] {}, [] {}});
        screen.initLeftListWithFlags(SvScanContacts | SvScanCallHistory | SvScanGallery);
        screen.resize(1000, 650);
        screen.show();
        screen.onBegin();
        QVERIFY(!screen.categoryView(SvResultContact));
        for (int i = 0; i < 5; ++i)
            screen.onReceive(SvResultContact, contact(QStringLiteral("c%1").arg(i), i == 0), 0.02f, -1);
        screen.onReceive(SvResultCall, call("x", "2024-01-01T10:00:00", false), 0.02f, -1);
        screen.onReceive(SvResultPhoto, std::make_shared<SvDataItem>(), 0.02f, -1);
        // Views appear only after items are received. QTRY_* polls until the condition holds or
        // the timeout ends, so these checks wait for the views.
        QTRY_VERIFY(screen.categoryView(SvResultContact) && screen.categoryView(SvResultCall));
        SvCategoryViewController *contacts = screen.categoryView(SvResultContact);
        QTRY_COMPARE(contacts->list()->rowCount(), 5);
        QTRY_VERIFY(screen.categoryView(SvResultPhoto)); /* the gallery grid */
        QVERIFY(screen.selectedItemsOf(SvResultPhoto).empty());

        auto *outline = screen.findChild<QTreeWidget *>(QStringLiteral("outline"));
        // Outline rows as used here: 0 is the title, 1 contacts, 2 calls and 3 the gallery; the
        // current row decides which view is visible.
        outline->setCurrentItem(outline->topLevelItem(1));
        QVERIFY(contacts->isVisible());
        outline->setCurrentItem(outline->topLevelItem(3));
        QVERIFY(!contacts->isVisible());
        QVERIFY(screen.categoryView(SvResultPhoto)->isVisible());
        outline->setCurrentItem(outline->topLevelItem(1));

        /* The view's ticks reach the outline ... */
        auto *table = contacts->findChild<QTableView *>(QStringLiteral("itemTable"));
        // Ticking one of five contacts leaves both the contacts row and the title row partly
        // checked.
        clickRowCheck(table, 0);
        QCOMPARE(outline->topLevelItem(1)->checkState(0), Qt::PartiallyChecked);
        QCOMPARE(outline->topLevelItem(0)->checkState(0), Qt::PartiallyChecked);
        QCOMPARE(screen.selectedItemsOf(SvResultContact).size(), size_t(1));
        /* ... and the outline's box reaches the view, hidden items too. */
        contacts->findChild<QComboBox *>(QStringLiteral("filterBox"))->setCurrentIndex(1);
        contacts->doTextFilter();
        outline->topLevelItem(1)->setCheckState(0, Qt::Checked); /* mixed, clicked, becomes off */
        QVERIFY(screen.selectedItemsOf(SvResultContact).empty());
        outline->topLevelItem(1)->setCheckState(0, Qt::Checked);
        QCOMPARE(screen.selectedItemsOf(SvResultContact).size(), size_t(5));
        QCOMPARE(contacts->findChild<SvCheckHeader *>(QStringLiteral("tableHeader"))->checkState(), SvCheckOn);

        /* Items arriving after everything was ticked leave the row mixed. */
        screen.onReceive(SvResultContact, contact("late", false), 0.5f, -1);
        screen.onEnd();
        QCOMPARE(outline->topLevelItem(1)->checkState(0), Qt::PartiallyChecked);
        QCOMPARE(screen.selectedItemsOf(SvResultContact).size(), size_t(5));
        QVERIFY(contacts->findChild<QLineEdit *>(QStringLiteral("searchField"))->isVisible());

        /* The title box ticks every category's view. */
        outline->topLevelItem(0)->setCheckState(0, Qt::Checked);
        QCOMPARE(screen.selectedItemsOf(SvResultContact).size(), size_t(6));
        QCOMPARE(screen.selectedItemsOf(SvResultCall).size(), size_t(1));
        QCOMPARE(outline->topLevelItem(2)->checkState(0), Qt::Checked);
    }

    void everyTableTypeHasAView_data()
    {
        // Each row gives a result type, the object name its view must have and the column
        // captions; message views have one column with an empty caption.
        QTest::addColumn<unsigned>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("contacts") << unsigned(SvResultContact) << "ContactsView" << QStringList{"Name", "Phone"};
        QTest::newRow("calls") << unsigned(SvResultCall) << "CallHistoryView"
                               << QStringList{"Name", "Phone", "Date", "Type", "Duration"};
        QTest::newRow("messages") << unsigned(SvResultMessages) << "MessagesView" << QStringList{""};
        QTest::newRow("whatsapp") << unsigned(SvResultWhatsApp) << "MessagesView" << QStringList{""};
        QTest::newRow("audio") << unsigned(SvResultAudio) << "AudioView" << QStringList{"Name", "Size", "Format"};
        QTest::newRow("documents") << unsigned(SvResultDocument) << "DocumentView"
                                   << QStringList{"Name", "Size", "Format"};
    }
    void everyTableTypeHasAView()
    {
        QFETCH(unsigned, type);
        QFETCH(QString, name);
        QFETCH(QStringList, captions);
        // The factory creates the view for the type, and the test owns and deletes it.
        std::unique_ptr<SvCategoryViewController> view(SvCategoryViews::create(type));
        QVERIFY(view);
        QCOMPARE(view->objectName(), name);
        QCOMPARE(view->resultType(), type);
        QStringList shown;
        for (int col = 0; col < view->list()->columnCount(); ++col)
            shown << view->list()->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString();
        QCOMPARE(shown, captions);
        /* Items of another kind show empty cells and match no search. */
        view->appendItems({std::make_shared<SvDataItem>()});
        view->updateData();
        view->scanOver();
        search(view.get(), QStringLiteral("a"));
        QCOMPARE(view->visible()->rowCount(), 0);
    }
};

SV_GUI_TEST_MAIN(CategoryTablesTest)
#include "CategoryTablesTest.moc"
