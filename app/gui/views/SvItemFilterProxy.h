#ifndef SV_ITEMFILTERPROXY_H
#define SV_ITEMFILTERPROXY_H

/* The visible list of a category view over its full list
 * (SvItemListModel): the filter entry (all, only deleted, only existing),
 * the view's own search rule, and an order. The filter and the search
 * change only when the view applies them; items appended meanwhile are
 * judged by the ones applied. Without an order the visible list keeps
 * the order of arrival. */

#include <QSortFilterProxyModel>

#include <functional>
#include <vector>

#include "SvResultsLogic.h"
#include "results/SvDataItem.h"

class SvItemListModel;

class SvItemFilterProxy : public QSortFilterProxyModel {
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

    /* Sorts the visible list; the order then holds for appended items. */
    void setOrder(Order order);

    const SvDataItemPtr &itemAt(int visibleRow) const;
    /* The full list's rows of the visible items, in visible order. */
    std::vector<int> visibleSourceRows() const;
    /* The selection state of the visible list. */
    SvCheck visibleSelectionState() const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    SvItemListModel *list_;
    SearchRule searchRule_;
    Order order_;
    int filterIndex_ = 0;
    QString searchText_;
};

#endif
