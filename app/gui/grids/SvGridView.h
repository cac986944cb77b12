#ifndef SV_GRIDVIEW_H
#define SV_GRIDVIEW_H

/* The list control of the media grids: cells of SvGridItemDelegate laid
 * out left to right in rows that wrap with the width, all of one size so
 * that tens of thousands of items lay out and scroll at once. Several
 * cells can be selected; a click on a cell's check box toggles that cell
 * alone, as a table's row check box does.
 *
 * userSelectionChanged tells selection changes made by the user (mouse,
 * keyboard) apart from those the model causes when rows come and go.
 *
 * Items arrive one at a time while a scan runs; the list would lay out
 * every row again after each one. Cells all have one size, so a row's
 * place depends on its number alone: arrivals are laid out together at
 * most every kRelayoutMs, and cells not laid out yet are simply not drawn
 * until then. */

#include <QListView>
#include <QTimer>

class SvGridView : public QListView {
    Q_OBJECT
public:
    static constexpr int kRelayoutMs = 100;

    explicit SvGridView(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;

    /* The cells on screen (model rows), for tests and measurements. */
    QModelIndexList visibleIndexes() const;
    /* Where a cell's check box is, in viewport coordinates. */
    QRect checkRect(const QModelIndex &index) const;

Q_SIGNALS:
    void userSelectionChanged();

protected:
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QModelIndex checkAt(const QPoint &position) const;
    /* Runs a handler of user input and tells whether it changed the
     * selection. */
    template <class Handler>
    void byUser(Handler handler);

    QTimer relayout_;
    quint64 selectionChanges_ = 0;
    bool checkPressed_ = false;
};

#endif
