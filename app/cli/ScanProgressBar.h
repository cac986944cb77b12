#ifndef SV_SCANPROGRESSBAR_H
#define SV_SCANPROGRESSBAR_H

/* The scan's progress on standard error: one line redrawn in place on a
 * terminal; elsewhere (a log, a pipe) a line every few seconds. */

#include <QElapsedTimer>
#include <QString>

class ScanProgressBar {
public:
    /* terminal: redraw in place; otherwise print at most one line per
     * `lineEveryMs`. */
    explicit ScanProgressBar(bool terminal, int lineEveryMs = 5000);

    void update(float progress, int remainTime);
    /* Ends the line on a terminal. */
    void finish();

    /* "[#########-----------]  45%  01:23 left"; remainTime -1: working
     * the time out, -2: stopping. */
    static QString text(float progress, int remainTime);

private:
    bool terminal_;
    int lineEveryMs_;
    bool drawn_ = false;
    QElapsedTimer sinceLine_;
};

#endif
