/*
 * Shows a messages-type category as a one-column table of conversations beside a detail pane
 * holding a heading and the chosen conversation's messages as bubbles. The base table controller
 * supplies the table pane, the visible list and the current row. This controller installs a search
 * rule and a custom cell painter, and keeps shown_ on the conversation in the detail pane.
 * showConversation is reached three ways: a change of current row, a language change through
 * relabel, and updateData once a scan has grown the shown conversation. All three go through
 * shown_, so the same item is skipped unless the caller forces a redraw.
 */
#include "MessagesViewController.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/SvCommon.h"
#include "views/SvMessageThread.h"
#include "views/SvViewLook.h"
#include "views/SvViewRules.h"

namespace {

// Row height in pixels, tall enough for the two text lines the delegate paints: caption and date
// above, first message below.
constexpr int kRowHeight = 54;
// Side in pixels of the contact picture beside the detail heading.
constexpr int kHeadingIcon = 28;

// Null when the item is not a MessagesInfo, so every caller checks the result before use.
const MessagesInfo *conversationOf(const SvDataItem &item)
{
    return dynamic_cast<const MessagesInfo *>(&item);
}

// Search rule for the visible list: a conversation matches when SvViewRules::containsText finds
// the text in its phone number or in the content of any of its messages. Items that are not
// conversations never match.
bool conversationMatches(const SvDataItem &item, const QString &text)
{
    const MessagesInfo *conversation = conversationOf(item);
    if (!conversation)
        return false;
    // The phone number is tried first, so the message list is not copied and scanned when the
    // number already matches.
    if (SvViewRules::containsText(conversation->toPhoneNumber(), text))
        return true;
    const MessageList messages = conversation->messages();
    return std::any_of(messages.begin(), messages.end(), [&](const MessageInfoPtr &message) {
        // Null entries in the message list are skipped rather than dereferenced.
        return message && SvViewRules::containsText(message->content(), text);
    });
}

/* A conversation's cell: check box and picture as usual, then its caption
 * and first message date on the first line and the first message below. */
class ConversationDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Works on a copy so the caller's option is untouched; initStyleOption fills in the
        // index's text, check state and icon.
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QString caption = cell.text;
        // With the text cleared, the standard drawing paints only background, check box and icon,
        // leaving the text area free for the two custom lines.
        cell.text.clear();
        const QStyle *style = cell.widget ? cell.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);

        // The item comes from ItemRole; a cell with no conversation, or one with no messages,
        // paints its caption with no date and no preview.
        const auto item = index.data(SvItemListModel::ItemRole).value<SvDataItemPtr>();
        const MessagesInfo *conversation = item ? conversationOf(*item) : nullptr;
        const MessageList messages = conversation ? conversation->messages() : MessageList();
        // Only the front message is used, for both the date and the preview.
        const MessageInfoPtr first = messages.isEmpty() ? nullptr : messages.front();
        const bool deleted = item && item->isDeleted();

        // Insets the standard text rectangle by 4 px on the top, left and bottom and by 6 px on
        // the right.
        const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, cell.widget).adjusted(4, 4, -6, -4);
        // The top half holds caption and date and the bottom rectangle takes the rest; e.g. a
        // height of 45 gives the top 22 and the bottom 23.
        const QRect top(text.left(), text.top(), text.width(), text.height() / 2);
        const QRect bottom(text.left(), top.bottom(), text.width(), text.height() - top.height());
        const QString date = first ? first->dateString() : QString();
        // Measured with the cell's regular font, because the date is drawn in that font and not in
        // bold.
        const int dateWidth = cell.fontMetrics.horizontalAdvance(date);

        /* On the highlight of the current row the usual colours do not read. */
        const bool current = cell.state & QStyle::State_Selected;
        const QColor onHighlight = cell.palette.color(QPalette::HighlightedText);
        painter->save();
        // On a selected row the palette's highlighted text colour wins; otherwise deleted
        // conversations get the deleted colour.
        painter->setPen(current ? onHighlight : deleted ? SvViewLook::kDeletedText : SvViewLook::kDetailText);
        QFont bold = cell.font;
        bold.setBold(true);
        painter->setFont(bold);
        // The caption gets the width left after the date and an 8 px gap, elided with the bold
        // metrics it is drawn in; e.g. a 300 px line with a 70 px date leaves 222 px.
        painter->drawText(top.adjusted(0, 0, -dateWidth - 8, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(bold).elidedText(caption, Qt::ElideRight, top.width() - dateWidth - 8));
        painter->setFont(cell.font);
        // Drawn across the whole top rectangle but right-aligned, so it lands in the space the
        // caption leaves free.
        painter->drawText(top, Qt::AlignRight | Qt::AlignVCenter, date);
        painter->setPen(current ? onHighlight : deleted ? SvViewLook::kDeletedText : SvViewLook::kMessagePreview);
        // simplified() turns line breaks and runs of whitespace into single spaces, so a
        // multi-line message fits on one line.
        const QString preview = first ? first->content().simplified() : QString();
        painter->drawText(bottom, Qt::AlignLeft | Qt::AlignVCenter,
                          cell.fontMetrics.elidedText(preview, Qt::ElideRight, bottom.width()));
        // Puts back the pen and font saved above, so later painting with the same painter is
        // unaffected.
        painter->restore();
    }
};

// The table's only column: the phone number as text, named toPhoneNumber like the constructor's
// initial sort descriptor, and the contact picture in its deleted look for deleted items. Items
// that are not conversations show empty text.
std::vector<SvItemColumn> conversationColumns()
{
    return {SvItemColumn(
        nullptr, QStringLiteral("toPhoneNumber"),
        [](const SvDataItem &item) {
            const MessagesInfo *conversation = conversationOf(item);
            return conversation ? conversation->toPhoneNumber() : QString();
        },
        [](const SvDataItem &item) { return QVariant(SvViewLook::contactIcon(item.isDeleted())); })};
}

} // namespace

// Builds the table with the conversation column and a toPhoneNumber sort, then the detail pane,
// then a horizontal splitter holding the two.
MessagesViewController::MessagesViewController(unsigned resultType, QWidget *parent)
    : SvTableViewController(resultType, conversationColumns(), SvSortDescriptor(QStringLiteral("toPhoneNumber"), true),
                            parent)
{
    setObjectName(QStringLiteral("MessagesView"));
    visible()->setSearchRule(conversationMatches);
    setKeepsCurrentRow(true);
    // The delegate is parented to the table, so the table destroys it.
    table()->setItemDelegate(new ConversationDelegate(table()));
    table()->setIconSize(QSize(32, 32));
    table()->verticalHeader()->setDefaultSectionSize(kRowHeight);
    table()->setAlternatingRowColors(false);

    headingIcon_ = new QLabel;
    headingIcon_->setObjectName(QStringLiteral("conversationIcon"));
    heading_ = new QLabel;
    heading_->setObjectName(QStringLiteral("conversationHeading"));
    // Plain text, so a number or name is never read as rich-text markup.
    heading_->setTextFormat(Qt::PlainText);
    QFont headingFont = heading_->font();
    headingFont.setPointSize(14);
    headingFont.setBold(true);
    heading_->setFont(headingFont);
    auto *headingRow = new QHBoxLayout;
    headingRow->addWidget(headingIcon_);
    headingRow->addWidget(heading_, 1);

    // The thread model belongs to this controller; the list view gets its parent from the detail
    // pane's layout.
    threadModel_ = new SvThreadModel(this);
    thread_ = new QListView;
    thread_->setObjectName(QStringLiteral("messageThread"));
    thread_->setModel(threadModel_);
    thread_->setItemDelegate(new SvBubbleDelegate(thread_));
    thread_->setSelectionMode(QAbstractItemView::NoSelection);
    thread_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    thread_->setResizeMode(QListView::Adjust); /* bubbles take their height at the new width */
    // Each bubble has its own height, so item sizes cannot be uniform.
    thread_->setUniformItemSizes(false);
    thread_->setWordWrap(true);
    thread_->setFrameShape(QFrame::NoFrame);

    auto *detail = new QWidget;
    detail->setObjectName(QStringLiteral("conversationPane"));
    auto *detailLayout = new QVBoxLayout(detail);
    detailLayout->setContentsMargins(12, 0, 0, 0);
    detailLayout->addLayout(headingRow);
    detailLayout->addWidget(thread_, 1);

    auto *split = new QSplitter(Qt::Horizontal);
    // Neither pane can be dragged down to zero width.
    split->setChildrenCollapsible(false);
    split->addWidget(tablePane());
    split->addWidget(detail);
    // Extra width is shared 2:3 between the conversation table and the detail pane.
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);
}

void MessagesViewController::updateData()
{
    // The base redisplays first; after that, the shown conversation is checked for messages added
    // by the scan.
    SvTableViewController::updateData();
    /* The scan adds messages to conversations it has delivered. */
    auto *conversation = shown_ ? conversationOf(*shown_) : nullptr;
    // Only a change in message count triggers a redraw. The forced call bypasses
    // showConversation's same-item check.
    if (conversation && conversation->messageCount() != threadModel_->shownCount())
        showConversation(shown_, true);
}

void MessagesViewController::currentItemChanged(const SvDataItemPtr &item)
{
    // Not forced, so moving back onto the row already shown does not rebuild the thread.
    showConversation(item, false);
}

void MessagesViewController::relabel()
{
    // With an empty visible list the detail pane keeps what it shows.
    const int rows = visible()->rowCount();
    if (rows == 0)
        return;
    const int row = currentRow();
    // A current row out of range falls back to the last visible row; e.g. 5 rows and no current
    // row (-1) show row 4. The call is forced so the heading is retranslated.
    showConversation(visible()->itemAt(row >= 0 && row < rows ? row : rows - 1), true);
}

void MessagesViewController::showConversation(const SvDataItemPtr &item, bool evenIfShown)
{
    // An item equal to shown_ is left alone unless the caller forces a redraw.
    if (item == shown_ && !evenIfShown)
        return;
    // shown_ is set before the type check, so an item that is not a conversation is remembered
    // too, and a repeat of it is skipped.
    shown_ = item;
    const MessagesInfo *conversation = item ? conversationOf(*item) : nullptr;
    if (!conversation) {
        heading_->clear();
        headingIcon_->clear();
        // An empty, not-deleted thread clears the bubbles.
        threadModel_->show({}, false);
        return;
    }
    const bool deleted = item->isDeleted();
    // The %@ placeholder in the translated pattern is replaced by the number, so a translation can
    // put it anywhere in the text.
    heading_->setText(SvTr("To: %@").replace(QLatin1String("%@"), conversation->toPhoneNumber()));
    QPalette colours = heading_->palette();
    colours.setColor(QPalette::WindowText, deleted ? SvViewLook::kDeletedText : SvViewLook::kDetailText);
    // The label paints with its own palette, so the modified copy is set back; the heading colour
    // follows the deleted state, as the table cell does.
    heading_->setPalette(colours);
    headingIcon_->setPixmap(SvViewLook::contactIcon(deleted).pixmap(kHeadingIcon, kHeadingIcon));
    threadModel_->show(conversation->messages(), deleted);
    // A newly shown conversation starts at its first message.
    thread_->scrollToTop();
}
