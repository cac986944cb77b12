#ifndef SV_CHECKHEADER_H
#define SV_CHECKHEADER_H

/* A table's column header with a three-state check box at the start of
 * its first section. A click on the box emits checkBoxClicked and sorts
 * nothing; clicks elsewhere are the header's own. */

#include <QHeaderView>

#include "SvResultsLogic.h"

class SvCheckHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit SvCheckHeader(QWidget *parent = nullptr);

    SvCheck checkState() const { return state_; }
    void setCheckState(SvCheck state);
    /* Where the box is drawn, in the header's coordinates. */
    QRect checkBoxRect() const;

Q_SIGNALS:
    void checkBoxClicked();

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRect boxIn(const QRect &section) const;

    SvCheck state_ = SvCheckOff;
    bool pressedOnBox_ = false;
};

#endif
