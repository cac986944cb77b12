#ifndef SV_ITEMFILTERPROXY_H
#define SV_ITEMFILTERPROXY_H

/* The visible list of a category view over its full list
 * (SvItemListModel): the filter entry (all, only deleted, only existing),
 * the view's own search rule, and an order. The filter and the search
 * change only when the view applies them (the visible list is then
 * rebuilt); items appended meanwhile are judged by the ones applied.
 * Without an order the visible list keeps the order of arrival.
 *
 * Appended items are one insertion at the end followed, when there is an
 * order, by one layout change that merges them into place: a batch costs
 * a pass over the list and a binary search per new item, not a sort. */

#include <QAbstractProxyModel>

#include <functional>
#include <vector>

#include "SvResultsLogic.h"
#include "results/SvDataItem.h"

class SvItemListModel;

class SvItemFilterProxy : public QAbstractProxyModel {
    Q_OBJECT
public:
    /* Whether an item is kept for a search text that is not empty. */
    using SearchRule = std::function<bool(const SvDataItem &, const QString &text)>;
    /* Strict weak order of two items; empty: order of arrival. */
    using Order = std::function<bool(const SvDataItem &, const SvDataItem &)>;

    explicit SvItemFilterProxy(SvItemListModel *list, QObject *parent = nullptr);

    SvItemListModel *list() const { return list_; }

    void setSearchRule(SearchRule rule) { searchRule_ = std::move(rule); }
    /* Applies a filter entry and a search text (SvViewRules::Filter). */
    void applyFilter(int filterIndex, const QString &searchText);
    int filterIndex() const { return filterIndex_; }
    const QString &searchText() const { return searchText_; }
    /* A filter entry other than "all", or a search text, is applied. */
    bool isFiltering() const;

    /* Sorts the visible list (stable); the order then holds for appended
     * items. An empty order puts the order of arrival back. */
    void setOrder(Order order);

    const SvDataItemPtr &itemAt(int visibleRow) const;
    /* The full list's rows of the visible items, in visible order. */
    const std::vector<int> &visibleSourceRows() const { return rows_; }
    /* The selection state of the visible list. */
    SvCheck visibleSelectionState() const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    bool accepts(int sourceRow) const;
    bool before(int sourceRowA, int sourceRowB) const;
    /* Every item through filter and search, in order. */
    void rebuild();
    void sourceRowsInserted(int first, int last);
    void sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);
    /* Reorders rows_ by `arrange`, keeping persistent indexes on their items. */
    void relayout(const std::function<void()> &arrange);
    void indexPositions();

    SvItemListModel *list_;
    SearchRule searchRule_;
    Order order_;
    int filterIndex_ = 0;
    QString searchText_;
    std::vector<int> rows_;     /* visible row -> full list row */
    std::vector<int> position_; /* full list row -> visible row, -1 when hidden */
};

#endif
