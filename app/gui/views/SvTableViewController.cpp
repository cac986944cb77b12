/*
 * Shows a category's visible list in a QTableView with a tri-state header check box and
 * click-to-sort columns. Item check boxes in the list model, the header box and the current row
 * are kept in step through signals. When the filtered list is rebuilt, the current item is saved
 * by its row in the full list and looked up again afterwards. updateData puts the default order
 * back. Subclasses with a detail pane hear of current-item changes and can ask that a row always
 * be current.
 */
#include "SvTableViewController.h"

#include <QTableView>
#include <QVBoxLayout>

#include "views/SvCheckHeader.h"

namespace {

constexpr int kRowHeight = 26;

} // namespace

SvTableViewController::SvTableViewController(unsigned resultType, std::vector<SvItemColumn> columns,
                                             SvSortDescriptor defaultOrder, QWidget *parent)
    : SvCategoryViewController(resultType, std::move(columns), parent), defaultOrder_(std::move(defaultOrder))
{
    table_ = new QTableView;
    table_->setObjectName(QStringLiteral("itemTable"));
    header_ = new SvCheckHeader(table_);
    table_->setHorizontalHeader(header_);
    table_->setModel(visible());
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setShowGrid(false);
    table_->setWordWrap(false);
    table_->setAlternatingRowColors(true);
    table_->verticalHeader()->hide();
    /* Fixed heights: a list of any length is laid out without measuring rows. */
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    header_->setStretchLastSection(true);
    header_->setSortIndicatorShown(true);
    header_->setSectionResizeMode(QHeaderView::Interactive);
    header_->setMinimumSectionSize(60);

    // A click when every visible item is ticked clears them all. Off or mixed ticks them all.
    connect(header_, &SvCheckHeader::checkBoxClicked, this,
            [this] { checkBoxClicked(getCurrentSelectionState() != SvCheckOn); });
    connect(header_, &QHeaderView::sectionClicked, this, &SvTableViewController::headerSectionClicked);
    connect(list(), &SvItemListModel::checkToggled, this, &SvTableViewController::rowCheckToggled);
    // Every move of the current row is passed to subclasses as the item now shown.
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { currentItemChanged(currentItem()); });
    /* A new filter rebuilds the visible list: the current item stays current if it is still shown. */
    connect(visible(), &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        const QModelIndex current = table_->currentIndex();
        // The full list's row is kept because visible rows change meaning once the filter has been
        // rebuilt.
        currentBeforeFilter_ = current.isValid() ? visible()->mapToSource(current).row() : -1;
    });
    connect(visible(), &QAbstractItemModel::modelReset, this, [this] {
        // Maps the saved row back. It is invalid when the item is now filtered out or nothing was
        // current.
        const QModelIndex again = currentBeforeFilter_ < 0
                                      ? QModelIndex()
                                      : visible()->mapFromSource(list()->index(currentBeforeFilter_, 0));
        table_->setCurrentIndex(again);
        if (!again.isValid())
            currentItemChanged(nullptr);
        ensureCurrentRow();
    });

    tablePane_ = new QWidget;
    auto *layout = new QVBoxLayout(tablePane_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(filterBar());
    layout->addWidget(table_, 1);

    // The default order is set here, and inDefaultOrder_ marks it, so the first updateData does
    // not sort again.
    visible()->setOrder(defaultOrder_);
    showSortIndicator(0, defaultOrder_.ascending());
    inDefaultOrder_ = true;
}

void SvTableViewController::showSortIndicator(int column, bool ascending)
{
    sortColumn_ = column;
    sortAscending_ = ascending;
    header_->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void SvTableViewController::layOutTableAlone()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tablePane_);
}

void SvTableViewController::ensureCurrentRow()
{
    // Only while shown rows exist; an empty list keeps no current row.
    if (keepsCurrentRow_ && currentRow() < 0 && visible()->rowCount() > 0)
        setCurrentRow(0);
}

void SvTableViewController::showEvent(QShowEvent *event)
{
    SvCategoryViewController::showEvent(event);
    // Hidden views may skip this in updateData, so the row is picked when the view appears.
    ensureCurrentRow();
}

void SvTableViewController::updateData()
{
    // A user sort is dropped on refresh. The flag avoids re-sorting when the order is already the
    // default.
    if (!inDefaultOrder_) {
        visible()->setOrder(defaultOrder_);
        showSortIndicator(0, defaultOrder_.ascending());
        inDefaultOrder_ = true;
    }
    SvCategoryViewController::updateData();
    updateCheckBoxState();
    // Cells whose texts come from translations are repainted, since no model signal announces
    // them.
    table_->viewport()->update(); /* cells with translated texts */
    if (isVisible())
        ensureCurrentRow();
}

int SvTableViewController::currentRow() const
{
    const QModelIndex current = table_->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void SvTableViewController::setCurrentRow(int row)
{
    // An out-of-range row clears the current row instead of leaving an old one.
    if (row < 0 || row >= visible()->rowCount()) {
        table_->setCurrentIndex({});
        return;
    }
    table_->setCurrentIndex(visible()->index(row, 0));
}

SvDataItemPtr SvTableViewController::currentItem() const
{
    const int row = currentRow();
    return row < 0 ? nullptr : visible()->itemAt(row);
}

void SvTableViewController::checkBoxClicked(bool on)
{
    // Only visible rows change; items hidden by the filter keep their ticks.
    list()->setRowsSelected(visible()->visibleSourceRows(), on);
    reportSelection();
    updateCheckBoxState();
}

void SvTableViewController::updateCheckBoxState()
{
    header_->setCheckState(getCurrentSelectionState());
}

void SvTableViewController::sortByColumn(int column, bool ascending)
{
    // Columns without a sort key ignore sort requests.
    const QString key = list()->column(column).sortKey;
    if (key.isEmpty())
        return;
    /* The current index is persistent: it follows its item to the new row,
     * and the ticks live in the items. */
    visible()->setOrder(SvSortDescriptor(key, ascending));
    showSortIndicator(column, ascending);
    // The sort is marked so that updateData puts the default order back.
    inDefaultOrder_ = false;
    if (currentRow() >= 0)
        table_->scrollTo(table_->currentIndex());
}

void SvTableViewController::headerSectionClicked(int column)
{
    /* The header may have turned its indicator already; ours decides. */
    if (list()->column(column).sortKey.isEmpty()) {
        // The indicator is put back to the real sort, undoing any change the header made for an
        // unsortable column.
        showSortIndicator(sortColumn_, sortAscending_);
        return;
    }
    // Clicking the sorted ascending column sorts it descending; any other click sorts ascending.
    // Example: column 2 ascending clicked gives descending; column 1 then gives ascending.
    sortByColumn(column, !(column == sortColumn_ && sortAscending_));
}

void SvTableViewController::rowCheckToggled(int sourceRow)
{
    // The ticked row becomes current when it is shown, so the detail follows the check box the
    // user clicked.
    const QModelIndex shown = visible()->mapFromSource(list()->index(sourceRow, 0));
    if (shown.isValid())
        table_->setCurrentIndex(shown);
    reportSelection();
    updateCheckBoxState();
}

void SvTableViewController::selectionShown()
{
    updateCheckBoxState();
    // Check boxes are repainted after selection changes made outside this table.
    table_->viewport()->update();
}

void SvTableViewController::filterApplied()
{
    // A new filter changes which rows the header box speaks for.
    updateCheckBoxState();
}
