#ifndef SV_COLLECTIONVIEWCONTROLLER_H
#define SV_COLLECTIONVIEWCONTROLLER_H

/* The base of the media grids (gallery, videos, WhatsApp attachments): a
 * category view whose visible list is shown as a grid of thumbnails. There
 * is no header check box and no current item.
 *
 * The grid's selection is the visible items' selection: after every
 * change the user makes in the grid, the visible items take exactly the
 * grid's selected cells and the state of the whole list is reported. When
 * the view itself changes items' selection (select all, a new filter), the
 * grid's selection is set to match.
 *
 * Thumbnails are made on the view's runner, only for cells that are
 * drawn; each finished one redraws the grid. */

#include "grids/SvSingleThreadTask.h"
#include "views/SvCategoryViewController.h"

class SvGridItemDelegate;
class SvGridView;

class SvCollectionViewController : public SvCategoryViewController, public SvSingleThreadTaskDelegate {
    Q_OBJECT
public:
    /* runnerIndex: the view's thumbnail runner in the process registry. */
    SvCollectionViewController(unsigned resultType, int runnerIndex, QWidget *parent = nullptr);
    ~SvCollectionViewController() override;

    SvGridView *grid() const { return grid_; }
    /* Replaces the registry's runner (tests and measurements). */
    void setRunner(SvSingleThreadTaskPtr runner);
    const SvSingleThreadTaskPtr &runner() const { return runner_; }

    void updateData() override;
    void oneIsDone(const SvMediaItemPtr &target) override;

protected:
    void selectionShown() override;
    void filterApplied() override;
    /* A cell was double-clicked; the default does nothing. */
    virtual void doubleClicked(const SvMediaItemPtr &item) { (void)item; }
    /* The search rule of all three grids: the file on this computer or on
     * the phone contains the text. */
    static bool pathContains(const SvDataItem &item, const QString &text);
    void setShowsToolTips(bool shows);

    SvGridItemDelegate *cellDelegate() const { return cells_; }

private:
    SvMediaItemPtr mediaAt(const QModelIndex &index) const;
    void queueThumbnail(const SvMediaItemPtr &item);
    void userChangedSelection();
    void showItemsSelection();

    SvSingleThreadTaskPtr runner_;
    SvGridView *grid_;
    SvGridItemDelegate *cells_;
};

#endif
