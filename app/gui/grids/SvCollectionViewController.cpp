/*
 * Builds the shared media grid: an SvGridView over the visible list, a cell delegate that reads
 * items through mediaAt and asks for thumbnails through queueThumbnail, and a registry runner
 * whose finished items come back through oneIsDone. Selection flows both ways.
 * userChangedSelection copies the user's grid selection into the list, and showItemsSelection
 * copies the list's selection back into the grid after selectionShown or filterApplied. The view
 * stays the runner's delegate until its destructor detaches it.
 */
#include "grids/SvCollectionViewController.h"

#include <QItemSelection>
#include <QVBoxLayout>

#include "grids/SvGridItemDelegate.h"
#include "grids/SvGridView.h"
#include "views/SvViewRules.h"

SvCollectionViewController::SvCollectionViewController(unsigned resultType, int runnerIndex, QWidget *parent)
    : SvCategoryViewController(resultType, {}, parent)
{
    grid_ = new SvGridView(this);
    grid_->setObjectName(QStringLiteral("mediaGrid"));
    // Both callbacks capture this; the delegate is parented to this view, so it cannot outlive
    // what they point to.
    cells_ = new SvGridItemDelegate([this](const QModelIndex &index) { return mediaAt(index); },
                                    [this](const SvMediaItemPtr &item) { queueThumbnail(item); }, this);
    grid_->setItemDelegate(cells_);
    grid_->setModel(visible());
    connect(grid_, &SvGridView::userSelectionChanged, this, &SvCollectionViewController::userChangedSelection);
    connect(grid_, &SvGridView::doubleClicked, this, [this](const QModelIndex &index) {
        if (SvMediaItemPtr item = mediaAt(index))
            doubleClicked(item);
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(filterBar());
    layout->addWidget(grid_, 1);

    // The registry hands out one runner per index, so views with the same index share a queue;
    // setRunner makes this view its delegate, replacing any earlier one.
    setRunner(SvSingleThreadTaskFactory::createOneWithIndex(runnerIndex));
}

SvCollectionViewController::~SvCollectionViewController()
{
    /* Announcements still on their way find no delegate; waiting work for
     * this view's cells is dropped. */
    runner_->detach(this);
}

void SvCollectionViewController::setRunner(SvSingleThreadTaskPtr runner)
{
    // detach only takes effect if the old runner's delegate is still this view.
    if (runner_)
        runner_->detach(this);
    runner_ = std::move(runner);
    runner_->setDelegate(this);
}

SvMediaItemPtr SvCollectionViewController::mediaAt(const QModelIndex &index) const
{
    // Invalid or out-of-range indexes and items that are not SvMediaItem give null, and the
    // delegate then draws nothing for that cell.
    if (!index.isValid() || index.row() >= visible()->rowCount())
        return nullptr;
    return std::dynamic_pointer_cast<SvMediaItem>(visible()->itemAt(index.row()));
}

void SvCollectionViewController::queueThumbnail(const SvMediaItemPtr &item)
{
    runner_->addTarget(item, &SvMediaItem::processThumbImage);
}

bool SvCollectionViewController::pathContains(const SvDataItem &item, const QString &text)
{
    auto *media = dynamic_cast<const SvMediaItem *>(&item);
    return media && (SvViewRules::containsText(media->localPath(), text) ||
                     SvViewRules::containsText(media->devicePath(), text));
}

void SvCollectionViewController::setShowsToolTips(bool shows)
{
    cells_->setShowsToolTips(shows);
}

void SvCollectionViewController::updateData()
{
    SvCategoryViewController::updateData();
    grid_->viewport()->update();
}

void SvCollectionViewController::oneIsDone(const SvMediaItemPtr &target)
{
    /* The file may have been written before under the same name. */
    cells_->forgetThumbnail(target->thumbImagePath());
    /* Only what is on screen is drawn again: counts and order do not
     * depend on thumbnails. */
    grid_->viewport()->update();
}

void SvCollectionViewController::userChangedSelection()
{
    // Every visible row is cleared first and then the grid's chosen rows are set, so rows hidden
    // by the filter keep their selection while visible ones match the grid exactly. Grid rows are
    // mapped to source rows because the list is addressed that way.
    const std::vector<int> shown = visible()->visibleSourceRows();
    std::vector<int> chosen;
    const QModelIndexList selected = grid_->selectionModel()->selectedIndexes();
    chosen.reserve(size_t(selected.size()));
    for (const QModelIndex &index : selected)
        chosen.push_back(visible()->mapToSource(index).row());
    list()->setRowsSelected(shown, false);
    list()->setRowsSelected(chosen, true);
    grid_->viewport()->update();
    reportSelection();
}

void SvCollectionViewController::showItemsSelection()
{
    /* Consecutive selected cells make one range, so selecting everything
     * is a single range however long the list. */
    QItemSelection selection;
    const int count = visible()->rowCount();
    int start = -1;
    // The loop runs to count inclusive so that a run ending at the last row is closed; for
    // example, selected rows 2, 3, 4 and 7 out of 8 give the ranges 2–4 and 7–7.
    for (int row = 0; row <= count; ++row) {
        const bool on = row < count && visible()->itemAt(row)->isSelected();
        if (on && start < 0)
            start = row;
        if (!on && start >= 0) {
            selection.select(visible()->index(start, 0), visible()->index(row - 1, 0));
            start = -1;
        }
    }
    // Replaces the grid's whole selection; this does not echo back as a user change, because the
    // grid signals only from its input handlers.
    grid_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    grid_->viewport()->update();
}

void SvCollectionViewController::selectionShown()
{
    showItemsSelection();
}

void SvCollectionViewController::filterApplied()
{
    showItemsSelection();
}
