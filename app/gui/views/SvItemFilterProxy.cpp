/*
 * A flat proxy kept as two arrays: rows_ maps each visible row to a full-list row, and position_
 * maps each full-list row back, or to -1 when hidden. rebuild recomputes both and runs at
 * construction, on a source reset and in applyFilter. Appended rows are handled one batch at a
 * time by sourceRowsInserted. Reordering goes through relayout, so persistent indexes such as a
 * view's current row follow their items. Data changes are passed on only for visible rows.
 */
#include "SvItemFilterProxy.h"

#include <algorithm>

#include "SvItemListModel.h"
#include "SvViewRules.h"

SvItemFilterProxy::SvItemFilterProxy(SvItemListModel *list, QObject *parent)
    : QAbstractProxyModel(parent), list_(list)
{
    // The base is given the source, but all row mapping is done by the overrides here.
    QAbstractProxyModel::setSourceModel(list);
    connect(list, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { sourceRowsInserted(first, last); });
    connect(list, &QAbstractItemModel::dataChanged, this, &SvItemFilterProxy::sourceDataChanged);
    connect(list, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
    // A source reset is mirrored: the proxy's reset begins before the source changes and ends
    // after rows_ and position_ are rebuilt.
    connect(list, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(list, &QAbstractItemModel::modelReset, this, [this] {
        rebuild();
        endResetModel();
    });
    rebuild();
}

bool SvItemFilterProxy::accepts(int sourceRow) const
{
    const SvDataItem &item = *list_->item(sourceRow);
    // The cheap deleted-state filter runs before the search.
    if (!SvViewRules::passesFilter(filterIndex_, item.isDeleted()))
        return false;
    if (searchText_.isEmpty())
        return true;
    // With a search text but no rule set, no item passes.
    return searchRule_ && searchRule_(item, searchText_);
}

bool SvItemFilterProxy::before(int sourceRowA, int sourceRowB) const
{
    return order_(*list_->item(sourceRowA), *list_->item(sourceRowB));
}

void SvItemFilterProxy::rebuild()
{
    rows_.clear();
    const int count = list_->rowCount();
    for (int row = 0; row < count; ++row) {
        if (accepts(row))
            rows_.push_back(row);
    }
    if (order_)
        std::stable_sort(rows_.begin(), rows_.end(), [this](int a, int b) { return before(a, b); });
    indexPositions();
}

void SvItemFilterProxy::indexPositions()
{
    // Sized to the whole list and refilled each time, so hidden rows read -1.
    position_.assign(size_t(list_->rowCount()), -1);
    for (size_t visible = 0; visible < rows_.size(); ++visible)
        position_[size_t(rows_[visible])] = int(visible);
}

void SvItemFilterProxy::applyFilter(int filterIndex, const QString &searchText)
{
    filterIndex_ = filterIndex;
    searchText_ = searchText;
    // A reset rather than a layout change, so views drop their persistent indexes instead of
    // keeping them on items.
    beginResetModel();
    rebuild();
    endResetModel();
}

bool SvItemFilterProxy::isFiltering() const
{
    return filterIndex_ != SvViewRules::ShowAll || !searchText_.isEmpty();
}

void SvItemFilterProxy::setOrder(Order order)
{
    order_ = std::move(order);
    relayout([this] {
        if (order_)
            std::stable_sort(rows_.begin(), rows_.end(), [this](int a, int b) { return before(a, b); });
        else
            std::sort(rows_.begin(), rows_.end());
    });
}

void SvItemFilterProxy::relayout(const std::function<void()> &arrange)
{
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Each persistent index is remembered by its full-list row before rows_ is rearranged.
    const QModelIndexList oldIndexes = persistentIndexList();
    std::vector<int> held; /* the full list's row of each */
    held.reserve(size_t(oldIndexes.size()));
    for (const QModelIndex &old : oldIndexes)
        held.push_back(rows_[size_t(old.row())]);
    arrange();
    indexPositions();
    QModelIndexList newIndexes;
    newIndexes.reserve(oldIndexes.size());
    for (qsizetype i = 0; i < oldIndexes.size(); ++i)
        newIndexes.append(index(position_[size_t(held[size_t(i)])], oldIndexes[i].column()));
    changePersistentIndexList(oldIndexes, newIndexes);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void SvItemFilterProxy::sourceRowsInserted(int first, int last)
{
    std::vector<int> added;
    for (int row = first; row <= last; ++row) {
        if (accepts(row))
            added.push_back(row);
    }
    // position_ grows for every inserted row even when none pass, so mapFromSource stays in range
    // and new hidden rows read -1.
    position_.resize(size_t(list_->rowCount()), -1);
    if (added.empty())
        return;
    const int start = int(rows_.size());
    // New visible rows are first added at the end as one plain insertion; one layout change then
    // moves them into place.
    beginInsertRows({}, start, start + int(added.size()) - 1);
    rows_.insert(rows_.end(), added.begin(), added.end());
    for (size_t i = 0; i < added.size(); ++i)
        position_[size_t(added[i])] = start + int(i);
    endInsertRows();
    if (!order_)
        return;
    /* Merge the new tail into place: each new item after the equal ones
     * already shown, so equal items keep their order of arrival. */
    relayout([this, start] {
        // Only the new tail is sorted; the shown prefix is already in order.
        std::stable_sort(rows_.begin() + start, rows_.end(), [this](int a, int b) { return before(a, b); });
        std::vector<int> merged;
        merged.reserve(rows_.size());
        auto shown = rows_.begin();
        const auto shownEnd = rows_.begin() + start;
        for (auto fresh = shownEnd; fresh != rows_.end(); ++fresh) {
            // upper_bound places each fresh item after every shown item equal to it, and since the
            // fresh items are sorted, shown only moves forward. E.g. shown A,C,E with fresh B,C2
            // gives A,B,C,C2,E.
            const auto place = std::upper_bound(shown, shownEnd, *fresh, [this](int a, int b) { return before(a, b); });
            merged.insert(merged.end(), shown, place);
            merged.push_back(*fresh);
            shown = place;
        }
        merged.insert(merged.end(), shown, shownEnd);
        rows_.swap(merged);
    });
}

void SvItemFilterProxy::sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                          const QList<int> &roles)
{
    // low starts past the end and high at -1, so the emit check passes only if some changed row is
    // visible.
    int low = int(rows_.size()), high = -1;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        const int visible = position_[size_t(row)];
        if (visible >= 0) {
            low = std::min(low, visible);
            high = std::max(high, visible);
        }
    }
    if (high >= low)
        Q_EMIT dataChanged(index(low, topLeft.column()), index(high, bottomRight.column()), roles);
}

const SvDataItemPtr &SvItemFilterProxy::itemAt(int visibleRow) const
{
    return list_->item(rows_[size_t(visibleRow)]);
}

SvCheck SvItemFilterProxy::visibleSelectionState() const
{
    // With no filtering the visible list is the full list, so the model's own count replaces a
    // scan.
    if (!isFiltering())
        return SvViewRules::selectionState(list_->selectedCount(), list_->rowCount());
    qsizetype selected = 0;
    for (int row : rows_)
        selected += list_->item(row)->isSelected() ? 1 : 0;
    return SvViewRules::selectionState(selected, qsizetype(rows_.size()));
}

QModelIndex SvItemFilterProxy::index(int row, int column, const QModelIndex &parent) const
{
    // A flat list: a valid parent, or a row or column out of range, yields an invalid index.
    if (parent.isValid() || row < 0 || row >= int(rows_.size()) || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex SvItemFilterProxy::parent(const QModelIndex &) const
{
    return {};
}

int SvItemFilterProxy::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int SvItemFilterProxy::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : list_->columnCount();
}

bool SvItemFilterProxy::hasChildren(const QModelIndex &parent) const
{
    return !parent.isValid() && !rows_.empty();
}

QModelIndex SvItemFilterProxy::mapToSource(const QModelIndex &proxyIndex) const
{
    // Indexes from another model, or rows past the current visible count, map to nothing.
    if (!proxyIndex.isValid() || proxyIndex.model() != this || proxyIndex.row() >= int(rows_.size()))
        return {};
    return list_->index(rows_[size_t(proxyIndex.row())], proxyIndex.column());
}

QModelIndex SvItemFilterProxy::mapFromSource(const QModelIndex &sourceIndex) const
{
    // A source row past position_ maps to an invalid index, as does a hidden row.
    if (!sourceIndex.isValid() || sourceIndex.row() >= int(position_.size()))
        return {};
    const int visible = position_[size_t(sourceIndex.row())];
    return visible < 0 ? QModelIndex() : index(visible, sourceIndex.column());
}

QVariant SvItemFilterProxy::headerData(int section, Qt::Orientation orientation, int role) const
{
    return list_->headerData(section, orientation, role);
}
