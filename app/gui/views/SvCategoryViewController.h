#ifndef SV_CATEGORYVIEWCONTROLLER_H
#define SV_CATEGORYVIEWCONTROLLER_H

/* What every category view of the results screen offers (the tables and
 * the media grids): the full list of its category's items, the visible
 * list that the filter box and the search field make of it, the
 * selection over both, and the report of the selection to its delegate.
 *
 * The results screen appends items, calls updateData after appending,
 * selectOrUnselectAll from its outline's check boxes, selectedItems for
 * the export, languageChanged and scanOver. Subclasses lay out
 * filterBar() with their table or grid and say how their items are
 * searched and ordered. */

#include <vector>

#include "SvResultsLogic.h"
#include "SvViewController.h"
#include "results/SvDataItem.h"
#include "views/SvItemFilterProxy.h"
#include "views/SvItemListModel.h"

class QComboBox;
class QLineEdit;
class SvCategoryViewController;

/* Hears a view's selection state (1 all, 0 none, -1 some) over its full
 * list whenever it changes; the default ignores it. */
class SvCategoryViewDelegate {
public:
    virtual ~SvCategoryViewDelegate() = default;
    virtual void selectionChanged(SvCheck state, SvCategoryViewController *view)
    {
        (void)state, (void)view;
    }
};

class SvCategoryViewController : public SvViewController {
    Q_OBJECT
public:
    SvCategoryViewController(unsigned resultType, std::vector<SvItemColumn> columns, QWidget *parent = nullptr);

    unsigned resultType() const { return resultType_; }
    void setCategoryDelegate(SvCategoryViewDelegate *delegate) { categoryDelegate_ = delegate; }

    /* ---- Toward the results screen ---- */
    /* Adds items at the end of the full list; those that pass the applied
     * filter and search appear in the visible list. Reports the selection
     * state when the new items change it. */
    void appendItems(const std::vector<SvDataItemPtr> &items);
    /* Redisplays: the view's own order, then the filter box's counts. */
    virtual void updateData();
    /* Every item of the full list, hidden ones too, takes the flag;
     * reports the new state. */
    virtual void selectOrUnselectAll(bool flag);
    /* The selected items of the full list, in order of arrival. */
    std::vector<SvDataItemPtr> selectedItems() const;
    void languageChanged() override;
    /* Shows the search field. */
    void scanOver() override;

    /* ---- Selection and filtering ---- */
    /* Over the full list. */
    SvCheck getSelectionState() const;
    /* Over the visible list. */
    SvCheck getCurrentSelectionState() const;
    /* Rebuilds the visible list from the filter box and the search field. */
    void doTextFilter();

    SvItemListModel *list() const { return list_; }
    SvItemFilterProxy *visible() const { return visible_; }

protected:
    /* The filter box and the search field, for the subclass's layout. */
    QWidget *filterBar() const { return filterBar_; }
    /* Tells the delegate the state over the full list. */
    void reportSelection();
    /* The items' selection changed in a way the view did not show yet
     * (select all, appended items); the default does nothing. */
    virtual void selectionShown() {}
    /* The visible list was rebuilt by doTextFilter. */
    virtual void filterApplied() {}
    /* The view's own texts in the current language. */
    virtual void relabel() {}

private:
    void refreshFilterBox();

    unsigned resultType_;
    SvCategoryViewDelegate *categoryDelegate_ = nullptr;
    SvItemListModel *list_;
    SvItemFilterProxy *visible_;
    QWidget *filterBar_;
    QComboBox *filterBox_;
    QLineEdit *searchField_;
};

#endif
