#ifndef SV_GRIDVIEW_H
#define SV_GRIDVIEW_H

/* The list control of the media grids: cells of SvGridItemDelegate laid
 * out left to right in rows that wrap with the width, all of one size so
 * that tens of thousands of items lay out and scroll at once. Several
 * cells can be selected; a click on a cell's check box toggles that cell
 * alone, as a table's row check box does. */

#include <QListView>

class SvGridView : public QListView {
    Q_OBJECT
public:
    explicit SvGridView(QWidget *parent = nullptr);

    /* The cells on screen (model rows), for tests and measurements. */
    QModelIndexList visibleIndexes() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QModelIndex checkAt(const QPoint &position) const;
};

#endif
