#ifndef SV_RESULTSLOGIC_H
#define SV_RESULTSLOGIC_H

/* The rules of the results screen apart from any widget: the outline's
 * rows for a category mask, which buttons a scan's state allows, the
 * remaining-time text and the three-state check boxes of the outline. */

#include <QString>

#include <vector>

/* One row of the results outline. */
struct SvOutlineRow {
    const char *icon = nullptr;        /* the category key, also its image name */
    const char *titleFormat = nullptr; /* translation key, one "%d" for the count */
    unsigned resultType = 0;           /* 0 for the title row */
    int tag = 0;                       /* position in the full category table */
    int usageEvent = 0;                /* sent when the user chooses the row; 0 for the title row */
    int count = 0;
    bool isTitle = false;
};

/* Check box states, as the category views report them. */
enum SvCheck { SvCheckMixed = -1, SvCheckOff = 0, SvCheckOn = 1 };

namespace SvResultsLogic {

/* The title row and, in the outline's fixed order, every category row the
 * mask chose (both WhatsApp rows for its one flag). */
std::vector<SvOutlineRow> rowsForMask(unsigned mask);
/* The row showing items of a result type; -1 when none does. */
int rowOfResultType(const std::vector<SvOutlineRow> &rows, unsigned resultType);
/* The caption: the translated format filled with the count. */
QString caption(const QString &translatedFormat, int count);
/* "Remaining time:" and the state of the estimate (-2 stopping, -1 not
 * known, else hours, minutes and seconds). */
QString remainingTimeText(int remainTime);

/* What a click on a row's box makes of it: mixed and on become off. */
SvCheck rowClicked(SvCheck state);
/* The title box from the boxes of the rows that have items. */
SvCheck titleState(const std::vector<SvCheck> &rowsWithItems);
/* What a click on the title box makes of it; the rows with items follow. */
SvCheck titleClicked(SvCheck state);

} // namespace SvResultsLogic

/* The buttons of the results screen through one scan. */
class SvScanButtons {
public:
    enum class Phase { Scanning, Paused, Stopping, Ended };

    void begin();
    void progress(float value);
    void togglePause(); /* running <-> paused; only while the button is enabled */
    void stopConfirmed();
    void end();
    /* Whether anything is ticked in the outline (decides "Recover" once
     * the scan has ended). */
    void setAnySelected(bool any) { anySelected_ = any; }

    Phase phase() const { return phase_; }
    bool pauseEnabled() const { return pauseEnabled_; }
    bool stopEnabled() const { return stopEnabled_; }
    bool backEnabled() const { return phase_ == Phase::Ended; }
    bool recoverEnabled() const { return phase_ == Phase::Ended && anySelected_; }
    bool progressShown() const { return phase_ != Phase::Ended; }
    /* Neither paused, stopping nor ended: the dots move. */
    bool isScanning() const { return phase_ == Phase::Scanning; }

private:
    Phase phase_ = Phase::Ended;
    bool pauseEnabled_ = false;
    bool stopEnabled_ = false;
    bool anySelected_ = false;
};

#endif
