#include "grids/SvGridView.h"

#include <QMouseEvent>

#include "grids/SvGridItemDelegate.h"

SvGridView::SvGridView(QWidget *parent) : QListView(parent)
{
    /* A wrapping list rather than the free icon mode: its layout does not
     * keep a position per item, which matters for long lists. */
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setLayoutMode(QListView::Batched);
    setBatchSize(2000);
    setGridSize(QSize(SvGridCell::kImageSide + SvGridCell::kSpacing,
                      SvGridCell::kImageSide + SvGridCell::kCaptionHeight + SvGridCell::kSpacing));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionRectVisible(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
}

QModelIndex SvGridView::checkAt(const QPoint &position) const
{
    const QModelIndex index = indexAt(position);
    if (index.isValid() && SvGridCell::checkRect(visualRect(index)).contains(position))
        return index;
    return {};
}

void SvGridView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = event->button() == Qt::LeftButton ? checkAt(event->position().toPoint()) : QModelIndex();
    if (!index.isValid()) {
        QListView::mousePressEvent(event);
        return;
    }
    selectionModel()->select(index, QItemSelectionModel::Toggle);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    event->accept();
}

void SvGridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (checkAt(event->position().toPoint()).isValid()) {
        /* The second click of a quick double toggle. */
        mousePressEvent(event);
        return;
    }
    QListView::mouseDoubleClickEvent(event);
}

QModelIndexList SvGridView::visibleIndexes() const
{
    QModelIndexList shown;
    if (!model())
        return shown;
    const QRect area = viewport()->rect();
    /* Rows are laid out in order, so the cells on screen are the run
     * between the first and the last cell that intersect the viewport. */
    QModelIndex first = indexAt(area.topLeft() + QPoint(1, 1));
    const int rows = model()->rowCount(rootIndex());
    int start = first.isValid() ? first.row() : 0;
    /* The top left corner may fall into a gap between cells. */
    while (start > 0 && visualRect(model()->index(start - 1, 0, rootIndex())).intersects(area))
        --start;
    for (int row = start; row < rows; ++row) {
        const QModelIndex index = model()->index(row, 0, rootIndex());
        const QRect rect = visualRect(index);
        if (rect.intersects(area))
            shown.append(index);
        else if (rect.top() > area.bottom())
            break;
    }
    return shown;
}
