/*
 * Formats scan progress as a 30-cell bar with a percentage and the remaining time, and writes it
 * to standard error. On a terminal it redraws one line with a carriage return; elsewhere it prints
 * a new line at most once per interval. finish closes a redrawn line so that later output starts
 * on its own line.
 */
#include "ScanProgressBar.h"

#include <algorithm>

#include "CliOutput.h"
#include "platform/SvCommon.h"

namespace {

constexpr int kBarWidth = 30;

} // namespace

ScanProgressBar::ScanProgressBar(bool terminal, int lineEveryMs) : terminal_(terminal), lineEveryMs_(lineEveryMs) {}

QString ScanProgressBar::text(float progress, int remainTime)
{
    double share = std::clamp(double(progress), 0.0, 1.0);
    // Progress 0.5 fills 15 cells and shows 50%; values outside 0 to 1 are clamped first.
    int filled = int(share * kBarWidth);
    int percent = int(share * 100);
    QString bar = QLatin1Char('[') + QString(filled, QLatin1Char('#')) + QString(kBarWidth - filled, QLatin1Char('-')) +
                  QLatin1Char(']');
    QString left;
    if (remainTime == -2)
        left = SvTr("stopping");
    else if (remainTime < 0)
        left = SvTr("estimating");
    else
        left = SvCommon::secondsToString(uint64_t(remainTime), remainTime >= 3600) + QLatin1Char(' ') + SvTr("left");
    return QStringLiteral("%1 %2%  %3").arg(bar).arg(percent, 3).arg(left);
}

void ScanProgressBar::update(float progress, int remainTime)
{
    QString line = text(progress, remainTime);
    if (terminal_) {
        /* Clear to the end of the line: a shorter text leaves nothing behind. */
        CliOutput::printError(QLatin1Char('\r') + line + QStringLiteral("\x1b[K"));
        drawn_ = true;
        return;
    }
    // The first line always prints, because the timer is not valid until it is started.
    if (sinceLine_.isValid() && sinceLine_.elapsed() < lineEveryMs_)
        return;
    sinceLine_.start();
    CliOutput::printError(line + QLatin1Char('\n'));
}

void ScanProgressBar::finish()
{
    if (terminal_ && drawn_)
        CliOutput::printError(QStringLiteral("\n"));
    drawn_ = false;
}
