/*
 * Displays a conversation as chat bubbles. SvThreadModel keeps a copy of a message list and gives
 * each message's text, time, direction and, for a deleted conversation, the deleted colour.
 * SvBubbleDelegate reads those roles. It measures the wrapped text at a share of the list's width
 * and draws a rounded bubble, with the time above the text. Sent messages are placed on the right
 * and received ones on the left. sizeHint and paint use the same textBox measure, so each row is
 * as tall as its bubble.
 */
#include "SvMessageThread.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>

#include "views/SvViewLook.h"

namespace {

constexpr int kPadding = 10;     /* inside a bubble */
constexpr int kMargin = 8;       /* around a bubble */
// Share of the list width a bubble's text may use before it wraps.
constexpr double kWidthShare = 0.7;
const QColor kReceivedBubble(0xEE, 0xEF, 0xF1);
const QColor kSentBubble(0xDD, 0xF2, 0xCE);
const QColor kDateText(0x99, 0x99, 0x99);

int listWidth(const QStyleOptionViewItem &option)
{
    // The viewport width is used when the delegate paints for a view, since rows can be narrower
    // than the visible list; otherwise the row's own width is used.
    auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    return view ? view->viewport()->width() : option.rect.width();
}

/* The text's box inside a bubble as wide as the list allows. */
QRect textBox(const QStyleOptionViewItem &option, const QString &text)
{
    // Example: a 600-pixel list gives 420 less 36 for padding and margins, so text wraps at 384
    // pixels. A floor of 80 keeps narrow lists readable.
    const int widest = std::max(80, int(listWidth(option) * kWidthShare) - 2 * (kPadding + kMargin));
    // The 10000-pixel height only bounds the measuring box; the returned rectangle has the real
    // wrapped height.
    return option.fontMetrics.boundingRect(QRect(0, 0, widest, 10000), Qt::TextWordWrap, text);
}

} // namespace

void SvThreadModel::show(const MessageList &messages, bool deleted)
{
    // A reset, not row insertions, because the whole list is replaced at once.
    beginResetModel();
    messages_ = messages;
    deleted_ = deleted;
    endResetModel();
}

int SvThreadModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(messages_.size());
}

QVariant SvThreadModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const MessageInfoPtr &message = messages_[index.row()];
    // A null message gives no data, so the delegate draws an empty bubble rather than failing.
    if (!message)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return message->content();
    case DateTimeRole:
        return message->dateTimeString();
    case SentRole:
        return message->isSend();
    case Qt::TextAlignmentRole:
        return int(message->isSend() ? Qt::AlignRight : Qt::AlignLeft);
    case Qt::ForegroundRole:
        // Every message of a deleted conversation gets the deleted colour, whatever its direction.
        return deleted_ ? QVariant(SvViewLook::kDeletedText) : QVariant();
    default:
        return {};
    }
}

QSize SvBubbleDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRect text = textBox(option, index.data().toString());
    // Height is the text, one line for the time, padding, margins and a 4-pixel gap. Example: two
    // 16-pixel lines give 32 + 16 + 20 + 16 + 4 = 88.
    return QSize(listWidth(option), text.height() + option.fontMetrics.height() + 2 * kPadding + 2 * kMargin + 4);
}

void SvBubbleDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QString text = index.data().toString();
    const QString when = index.data(SvThreadModel::DateTimeRole).toString();
    const bool sent = index.data(SvThreadModel::SentRole).toBool();
    const QVariant foreground = index.data(Qt::ForegroundRole);
    // Without a deleted colour from the model, the palette's normal text colour is used.
    const QColor textColour = foreground.isValid() ? foreground.value<QColor>() : option.palette.color(QPalette::Text);

    const QRect body = textBox(option, text);
    const int dateWidth = option.fontMetrics.horizontalAdvance(when);
    // The bubble is as wide as its text or its time, whichever is wider, plus padding on both
    // sides.
    const int width = std::max(body.width(), dateWidth) + 2 * kPadding;
    const int height = body.height() + option.fontMetrics.height() + 2 * kPadding + 4;
    // A sent bubble's right edge sits one margin inside the row's right edge.
    const int left = sent ? option.rect.right() - kMargin - width : option.rect.left() + kMargin;
    const QRect bubble(left, option.rect.top() + kMargin, width, height);

    // The painter state is saved because pen and antialiasing changes must not leak into other
    // rows.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(bubble, 10, 10);
    painter->fillPath(shape, sent ? kSentBubble : kReceivedBubble);
    const QRect inside = bubble.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    painter->setPen(kDateText);
    painter->drawText(inside, Qt::AlignTop | (sent ? Qt::AlignRight : Qt::AlignLeft), when);
    painter->setPen(textColour);
    // Text starts one line plus the 4-pixel gap below the top padding, under the time.
    painter->drawText(inside.adjusted(0, option.fontMetrics.height() + 4, 0, 0), Qt::TextWordWrap | Qt::AlignLeft,
                      text);
    painter->restore();
}
