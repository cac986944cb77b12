#ifndef SV_ITEMLISTMODEL_H
#define SV_ITEMLISTMODEL_H

/* The full list of one category's items, in order of arrival, as a table
 * model. Items stay the scan's shared objects; appending is a row
 * insertion at the end, never a reset. An item's isSelected is its check
 * box: every change of it goes through this model, which keeps the
 * counts of deleted and selected items without walking the list. */

#include <QAbstractTableModel>

#include <functional>
#include <vector>

#include "results/SvDataItem.h"

Q_DECLARE_METATYPE(SvDataItemPtr)

/* One column: its caption (a translation key, or none), the item field
 * it sorts by (empty: not sortable) and the text of a cell. */
struct SvItemColumn {
    using Text = std::function<QString(const SvDataItem &)>;
    using Picture = std::function<QVariant(const SvDataItem &)>;

    SvItemColumn() = default;
    SvItemColumn(const char *caption, QString sortKey, Text text, Picture decoration = {})
        : caption(caption), sortKey(std::move(sortKey)), text(std::move(text)), decoration(std::move(decoration))
    {
    }

    const char *caption = nullptr;
    QString sortKey;
    Text text;
    /* The cell's picture, if the column shows one. */
    Picture decoration;
};

class SvItemListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        ItemRole = Qt::UserRole + 1, /* the SvDataItemPtr */
        DeletedRole                  /* bool */
    };

    /* No columns: one column without caption or text (the grids). */
    explicit SvItemListModel(std::vector<SvItemColumn> columns = {}, QObject *parent = nullptr);

    /* Adds items at the end as one insertion; null items are skipped. */
    void append(const std::vector<SvDataItemPtr> &items);

    const std::vector<SvDataItemPtr> &items() const { return items_; }
    const SvDataItemPtr &item(int row) const { return items_[size_t(row)]; }
    const SvItemColumn &column(int index) const { return columns_[size_t(index)]; }
    qsizetype deletedCount() const { return deleted_; }
    qsizetype selectedCount() const { return selected_; }

    /* Every item takes the flag. */
    void setAllSelected(bool selected);
    /* The items of these rows take the flag (rows in any order). */
    void setRowsSelected(const std::vector<int> &rows, bool selected);
    /* The captions in the current language. */
    void retranslate();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    /* The user ticked or cleared one item through its check box. */
    void checkToggled(int row);

private:
    void announceChecks(int first, int last);

    std::vector<SvItemColumn> columns_;
    std::vector<SvDataItemPtr> items_;
    qsizetype deleted_ = 0;
    qsizetype selected_ = 0;
};

#endif
