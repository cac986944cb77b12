#ifndef SV_MESSAGETHREAD_H
#define SV_MESSAGETHREAD_H

/* One conversation's messages as chat bubbles: a list model over a
 * snapshot of its messages (received ones on the left, sent ones on the
 * right) and the delegate that draws each as a bubble whose height
 * follows its text at the list's width. */

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include "results/SvDataItem.h"

class SvThreadModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { DateTimeRole = Qt::UserRole + 1, SentRole };

    using QAbstractListModel::QAbstractListModel;

    /* Shows these messages; a deleted conversation's are drawn as deleted. */
    void show(const MessageList &messages, bool deleted);
    qsizetype shownCount() const { return messages_.size(); }

    int rowCount(const QModelIndex &parent = {}) const override;
    /* DisplayRole: the text; DateTimeRole; SentRole; TextAlignmentRole:
     * left for received, right for sent; ForegroundRole for deleted. */
    QVariant data(const QModelIndex &index, int role) const override;

private:
    MessageList messages_;
    bool deleted_ = false;
};

class SvBubbleDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

#endif
