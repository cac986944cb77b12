#include "SvItemFilterProxy.h"

#include "SvItemListModel.h"
#include "SvViewRules.h"

SvItemFilterProxy::SvItemFilterProxy(SvItemListModel *list, QObject *parent)
    : QSortFilterProxyModel(parent), list_(list)
{
    /* Check boxes change no filter or order: keep them from re-judging rows. */
    setFilterRole(SvItemListModel::DeletedRole);
    setSortRole(SvItemListModel::ItemRole);
    setSourceModel(list);
}

void SvItemFilterProxy::applyFilter(int filterIndex, const QString &searchText)
{
    filterIndex_ = filterIndex;
    searchText_ = searchText;
    invalidateFilter();
}

bool SvItemFilterProxy::isFiltering() const
{
    return filterIndex_ != SvViewRules::ShowAll || !searchText_.isEmpty();
}

void SvItemFilterProxy::setOrder(Order order)
{
    order_ = std::move(order);
    if (order_) {
        invalidate();
        sort(0, Qt::AscendingOrder); /* the order itself decides the direction */
    } else {
        sort(-1);
    }
}

const SvDataItemPtr &SvItemFilterProxy::itemAt(int visibleRow) const
{
    return list_->item(mapToSource(index(visibleRow, 0)).row());
}

std::vector<int> SvItemFilterProxy::visibleSourceRows() const
{
    std::vector<int> rows;
    const int count = rowCount();
    rows.reserve(size_t(count));
    for (int row = 0; row < count; ++row)
        rows.push_back(mapToSource(index(row, 0)).row());
    return rows;
}

SvCheck SvItemFilterProxy::visibleSelectionState() const
{
    if (!isFiltering())
        return SvViewRules::selectionState(list_->selectedCount(), list_->rowCount());
    qsizetype selected = 0;
    const int count = rowCount();
    for (int row = 0; row < count; ++row)
        selected += itemAt(row)->isSelected() ? 1 : 0;
    return SvViewRules::selectionState(selected, count);
}

bool SvItemFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    const SvDataItem &item = *list_->item(sourceRow);
    if (!SvViewRules::passesFilter(filterIndex_, item.isDeleted()))
        return false;
    if (searchText_.isEmpty())
        return true;
    return searchRule_ && searchRule_(item, searchText_);
}

bool SvItemFilterProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    if (!order_)
        return left.row() < right.row();
    return order_(*list_->item(left.row()), *list_->item(right.row()));
}
