#ifndef SV_TABLEVIEWCONTROLLER_H
#define SV_TABLEVIEWCONTROLLER_H

/* A category view that shows its visible list as a table: a check box
 * on every row (the item's selection), a three-state check box in the
 * header for the visible rows, a current row (the highlighted one, apart
 * from the selection), and sorting by a column header click that keeps
 * the current and the ticked items. updateData puts the default order
 * back. Deleted rows are drawn in their own colour by the model. */

#include "views/SvCategoryViewController.h"
#include "results/SvSortDescriptor.h"

class QTableView;
class QVBoxLayout;
class SvCheckHeader;

class SvTableViewController : public SvCategoryViewController {
    Q_OBJECT
public:
    SvTableViewController(unsigned resultType, std::vector<SvItemColumn> columns, SvSortDescriptor defaultOrder,
                          QWidget *parent = nullptr);

    void updateData() override;

    QTableView *table() const { return table_; }
    SvCheckHeader *header() const { return header_; }
    /* The visible row of the current item; -1 for none. */
    int currentRow() const;
    void setCurrentRow(int row);
    /* The current item; null for none. */
    SvDataItemPtr currentItem() const;

    /* The header check box: every visible item takes `on`. */
    void checkBoxClicked(bool on);
    /* Sets the header check box from the visible list. */
    void updateCheckBoxState();
    /* Sorts the visible list by a column, deleted items first. */
    void sortByColumn(int column, bool ascending);

protected:
    /* The layout the table sits in, for views that add a detail pane. */
    QWidget *tablePane() const { return tablePane_; }
    /* Fills the view with the table pane alone. */
    void layOutTableAlone();
    /* The view always has a current row while it shows rows (the views
     * with a detail pane): the first one when none is. */
    void setKeepsCurrentRow(bool keeps) { keepsCurrentRow_ = keeps; }
    void showEvent(QShowEvent *event) override;
    /* The current row moved to another item (null: none). */
    virtual void currentItemChanged(const SvDataItemPtr &item) { (void)item; }
    void selectionShown() override;
    void filterApplied() override;

private:
    void headerSectionClicked(int column);
    void ensureCurrentRow();
    void showSortIndicator(int column, bool ascending);
    void rowCheckToggled(int sourceRow);

    SvSortDescriptor defaultOrder_;
    bool inDefaultOrder_ = false;
    bool keepsCurrentRow_ = false;
    /* The full list's row of the current item while the visible list is rebuilt. */
    int currentBeforeFilter_ = -1;
    int sortColumn_ = 0;
    bool sortAscending_ = true;
    QWidget *tablePane_;
    QTableView *table_;
    SvCheckHeader *header_;
};

#endif
