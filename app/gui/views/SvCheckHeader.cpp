/*
 * A horizontal header that paints a three-state check box inside section 0 and turns a left click
 * on it into checkBoxClicked. boxIn gives the box position for both painting and hit-testing, so
 * what is drawn and what is clickable stay aligned. A press on the box is kept from the base class
 * so it neither sorts nor selects, and the release emits only if it is still over the box.
 */
#include "SvCheckHeader.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>

namespace {

// Gap in pixels between the section's left edge and the box, and between the box and the label.
constexpr int kBoxMargin = 4;

} // namespace

SvCheckHeader::SvCheckHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setObjectName(QStringLiteral("tableHeader"));
    setSectionsClickable(true);
    setHighlightSections(false);
}

void SvCheckHeader::setCheckState(SvCheck state)
{
    // Repaints only when the state really changes.
    if (state == state_)
        return;
    state_ = state;
    viewport()->update();
}

QRect SvCheckHeader::boxIn(const QRect &section) const
{
    QStyleOptionButton option;
    // Only the indicator's size is used; its position is worked out again relative to the section.
    const QRect indicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    // Centred vertically; e.g. a 24 px section and a 13 px indicator give a top offset of 5.
    return QRect(section.left() + kBoxMargin, section.top() + (section.height() - indicator.height()) / 2,
                 indicator.width(), indicator.height());
}

QRect SvCheckHeader::checkBoxRect() const
{
    // Uses section 0's position in the viewport, so the hit area follows horizontal scrolling.
    return boxIn(QRect(sectionViewportPosition(0), 0, sectionSize(0), height()));
}

void SvCheckHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (logicalIndex != 0) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    const QRect box = boxIn(rect);
    QStyleOptionHeader header;
    initStyleOptionForIndex(&header, logicalIndex);
    header.rect = rect;
    // Background, label and sort arrow are drawn one by one instead of as one header control, so
    // the label can be shifted past the box.
    style()->drawControl(QStyle::CE_HeaderSection, &header, painter, this);
    QStyleOptionHeader label = header;
    // The label starts kBoxMargin right of the box's last pixel column, so it never paints under
    // the box.
    label.rect = rect.adjusted(box.right() + kBoxMargin - rect.left(), 0, 0, 0);
    style()->drawControl(QStyle::CE_HeaderLabel, &label, painter, this);
    if (header.sortIndicator != QStyleOptionHeader::None) {
        QStyleOptionHeader arrow = header;
        arrow.rect = style()->subElementRect(QStyle::SE_HeaderArrow, &header, this);
        style()->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &arrow, painter, this);
    }
    QStyleOptionButton check;
    check.rect = box;
    check.state = QStyle::State_Enabled | (state_ == SvCheckOn      ? QStyle::State_On
                                           : state_ == SvCheckMixed ? QStyle::State_NoChange
                                                                    : QStyle::State_Off);
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, this);
}

void SvCheckHeader::mousePressEvent(QMouseEvent *event)
{
    // Only a left-button press inside the box is taken; every other press goes to the base, which
    // handles sorting and resizing.
    pressedOnBox_ = event->button() == Qt::LeftButton && checkBoxRect().contains(event->position().toPoint());
    if (!pressedOnBox_)
        QHeaderView::mousePressEvent(event);
}

void SvCheckHeader::mouseReleaseEvent(QMouseEvent *event)
{
    if (!pressedOnBox_) {
        QHeaderView::mouseReleaseEvent(event);
        return;
    }
    pressedOnBox_ = false;
    // A press that began on the box but is released elsewhere emits nothing.
    if (checkBoxRect().contains(event->position().toPoint()))
        Q_EMIT checkBoxClicked();
}
