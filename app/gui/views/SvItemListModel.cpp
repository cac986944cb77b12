/*
 * Serves scan items as table rows, one per item, with columns described by caller-supplied text
 * and picture functions. append adds rows; setAllSelected and setRowsSelected change the items'
 * selected flags while keeping the deleted and selected counters in step. Selection changes are
 * announced to views as CheckStateRole changes. setData turns a click on a first-column check box
 * into setRowsSelected followed by checkToggled.
 */
#include "SvItemListModel.h"

#include <QColor>

#include <algorithm>

#include "platform/SvCommon.h"
#include "views/SvViewLook.h"

SvItemListModel::SvItemListModel(std::vector<SvItemColumn> columns, QObject *parent)
    : QAbstractTableModel(parent), columns_(std::move(columns))
{
    // At least one column must exist: announceChecks and retranslate use columnCount() - 1 as the
    // last column, and the grids need a cell to draw in.
    if (columns_.empty())
        columns_.push_back(SvItemColumn{});
}

void SvItemListModel::append(const std::vector<SvDataItemPtr> &items)
{
    // Null items are counted out before beginInsertRows, because the insertion must announce its
    // exact last row. Example: 5 rows and {a, null, b} give added 2 and rows 5 to 6.
    const auto added = std::count_if(items.begin(), items.end(), [](const SvDataItemPtr &item) { return bool(item); });
    if (added == 0)
        return;
    const int first = int(items_.size());
    beginInsertRows({}, first, first + int(added) - 1);
    for (const SvDataItemPtr &item : items) {
        if (!item)
            continue;
        items_.push_back(item);
        // Counters grow from each new item's own flags, so items that arrive already deleted or
        // selected are counted.
        deleted_ += item->isDeleted() ? 1 : 0;
        selected_ += item->isSelected() ? 1 : 0;
    }
    endInsertRows();
}

void SvItemListModel::setAllSelected(bool selected)
{
    for (const SvDataItemPtr &item : items_)
        item->setIsSelected(selected);
    // The counter is set outright rather than adjusted, since every item now has the same flag.
    selected_ = selected ? qsizetype(items_.size()) : 0;
    if (!items_.empty())
        announceChecks(0, int(items_.size()) - 1);
}

void SvItemListModel::setRowsSelected(const std::vector<int> &rows, bool selected)
{
    // first starts past the end and last before the start, so the check below fails when no row is
    // in range.
    int first = int(items_.size()), last = -1;
    for (int row : rows) {
        if (row < 0 || row >= int(items_.size()))
            continue;
        SvDataItem &item = *items_[size_t(row)];
        if (item.isSelected() != selected) {
            item.setIsSelected(selected);
            // Only real changes move the counter, so repeated or already-matching rows keep
            // selected_ exact.
            selected_ += selected ? 1 : -1;
        }
        // The span covers every valid row, changed or not. Example: rows {7, 2, 5} give first 2
        // and last 7, reported in a single dataChanged.
        first = std::min(first, row);
        last = std::max(last, row);
    }
    if (last >= first)
        announceChecks(first, last);
}

void SvItemListModel::announceChecks(int first, int last)
{
    // Only the check state is announced, so views repaint the check boxes without asking again for
    // texts or pictures.
    Q_EMIT dataChanged(index(first, 0), index(last, columnCount() - 1), {Qt::CheckStateRole});
}

void SvItemListModel::retranslate()
{
    // headerData translates captions on each call, so this signal is enough for views to show the
    // new language.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int SvItemListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(items_.size());
}

int SvItemListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant SvItemListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SvDataItemPtr &entry = items_[size_t(index.row())];
    const SvItemColumn &col = columns_[size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // The tooltip repeats the cell text, so a clipped cell can be read in full.
        return col.text ? QVariant(col.text(*entry)) : QVariant();
    case Qt::DecorationRole:
        return col.decoration ? col.decoration(*entry) : QVariant();
    case Qt::CheckStateRole:
        // Only the first column has a check box, matching flags().
        if (index.column() != 0)
            return {};
        return entry->isSelected() ? Qt::Checked : Qt::Unchecked;
    case Qt::ForegroundRole:
        // Deleted items are drawn in the shared deleted colour in every column.
        return entry->isDeleted() ? QVariant(SvViewLook::kDeletedText) : QVariant();
    case ItemRole:
        return QVariant::fromValue(entry);
    case DeletedRole:
        return entry->isDeleted();
    default:
        return {};
    }
}

bool SvItemListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != 0 ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    // Only Qt::Checked selects; PartiallyChecked and anything else clear the flag.
    const bool selected = value.toInt() == Qt::Checked;
    setRowsSelected({index.row()}, selected);
    // Emitted after the flag and counter change, so listeners already see the new counts.
    Q_EMIT checkToggled(index.row());
    return true;
}

QVariant SvItemListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount() || role != Qt::DisplayRole)
        return {};
    const char *caption = columns_[size_t(section)].caption;
    // The caption is a translation key, looked up anew on each request.
    return caption ? SvTr(caption) : QString();
}

Qt::ItemFlags SvItemListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The user may tick only the first column, the one that has a check state.
    if (index.column() == 0)
        result |= Qt::ItemIsUserCheckable;
    return result;
}
