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

    relayout_.setSingleShot(true);
    relayout_.setInterval(kRelayoutMs);
    connect(&relayout_, &QTimer::timeout, this, [this] { scheduleDelayedItemsLayout(); });
}

void SvGridView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    /* The item view's own bookkeeping, without the list's relayout of
     * every row on every arrival. */
    QAbstractItemView::rowsInserted(parent, start, end);
    if (!relayout_.isActive())
        relayout_.start();
}

void SvGridView::setModel(QAbstractItemModel *model)
{
    QListView::setModel(model);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { ++selectionChanges_; });
}

template <class Handler>
void SvGridView::byUser(Handler handler)
{
    const quint64 before = selectionChanges_;
    handler();
    if (selectionChanges_ != before)
        Q_EMIT userSelectionChanged();
}

QRect SvGridView::checkRect(const QModelIndex &index) const
{
    return SvGridCell::checkRect(visualRect(index));
}

QModelIndex SvGridView::checkAt(const QPoint &position) const
{
    const QModelIndex index = indexAt(position);
    if (index.isValid() && checkRect(index).contains(position))
        return index;
    return {};
}

void SvGridView::mousePressEvent(QMouseEvent *event)
{
    byUser([&] {
        const QModelIndex index =
            event->button() == Qt::LeftButton ? checkAt(event->position().toPoint()) : QModelIndex();
        if (!index.isValid()) {
            QListView::mousePressEvent(event);
            return;
        }
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        selectionModel()->select(index, QItemSelectionModel::Toggle);
        checkPressed_ = true;
        event->accept();
    });
}

void SvGridView::mouseMoveEvent(QMouseEvent *event)
{
    if (checkPressed_)
        return;
    byUser([&] { QListView::mouseMoveEvent(event); });
}

void SvGridView::mouseReleaseEvent(QMouseEvent *event)
{
    if (checkPressed_) {
        /* The press toggled a check box; the list must not also select. */
        checkPressed_ = false;
        event->accept();
        return;
    }
    byUser([&] { QListView::mouseReleaseEvent(event); });
}

void SvGridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (checkAt(event->position().toPoint()).isValid()) {
        /* The second click of a quick double toggle. */
        mousePressEvent(event);
        return;
    }
    byUser([&] { QListView::mouseDoubleClickEvent(event); });
}

void SvGridView::keyPressEvent(QKeyEvent *event)
{
    byUser([&] { QListView::keyPressEvent(event); });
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
