/*
 * Builds the results outline from one fixed category table, fills captions and the remaining-time
 * text, and holds the check-box and scan-button rules. rowsForMask copies the table rows the mask
 * allows and stamps each with its table index. rowOfResultType then searches that filtered list,
 * so its answer is a position in the list, not a tag. SvScanButtons is a small state machine
 * driven by begin, any number of progress calls, then stopConfirmed or end.
 */
#include "SvResultsLogic.h"

#include "platform/SvCommon.h"
#include "results/SvResultTypes.h"

namespace {

// One table entry; resultType 0 marks the title row, which has no caption format and no usage
// event.
struct CategoryRow {
    const char *key;
    const char *format;
    unsigned resultType;
    int usageEvent;
};

/* The outline's fixed order; Videos precede Audio although their flag is
 * the higher one. */
constexpr CategoryRow kRows[] = {
    {"tittle", nullptr, 0, 0},
    {"leftOutline_Contacts", "Contacts(%d)", SvResultContact, 12402},
    {"leftOutline_Call", "Call History(%d)", SvResultCall, 12401},
    {"leftOutline_Messages", "Messages(%d)", SvResultMessages, 12403},
    {"leftOutline_Whatsapp", "WhatsApp(%d)", SvResultWhatsApp, 12415},
    {"leftOutline_WatsappAttachments", "WhatsApp Attachments(%d)", SvResultWhatsAppMedia, 12416},
    {"leftOutline_Gallery", "Gallery(%d)", SvResultPhoto, 12411},
    {"leftOutline_Videos", "Videos(%d)", SvResultVideo, 12429},
    {"leftOutline_Audio", "Audio(%d)", SvResultAudio, 12430},
    {"leftOutline_Documents", "Documents(%d)", SvResultDocument, 12420},
};

} // namespace

namespace SvResultsLogic {

std::vector<SvOutlineRow> rowsForMask(unsigned mask)
{
    std::vector<SvOutlineRow> rows;
    // The tag is the index in kRows, so it stays fixed whatever the mask drops: with Contacts left
    // out, Call History keeps tag 2 while sitting at position 1.
    for (int tag = 0; tag < int(std::size(kRows)); ++tag) {
        const CategoryRow &c = kRows[tag];
        const bool isTitle = c.resultType == 0;
        // The title row is always kept; a category row is kept only when the mask holds the bit
        // SvCategoryFlagOf gives for its type.
        if (!isTitle && !(mask & SvCategoryFlagOf(c.resultType)))
            continue;
        // Counts start at 0; the screen fills them in as items arrive.
        rows.push_back(SvOutlineRow{c.key, c.format, c.resultType, tag, c.usageEvent, 0, isTitle});
    }
    return rows;
}

int rowOfResultType(const std::vector<SvOutlineRow> &rows, unsigned resultType)
{
    // Type 0 would otherwise match the title row.
    if (resultType == 0)
        return -1;
    for (size_t i = 0; i < rows.size(); ++i) {
        // The first match wins, and the result indexes `rows`, not kRows.
        if (rows[i].resultType == resultType)
            return int(i);
    }
    return -1;
}

QString caption(const QString &translatedFormat, int count)
{
    QString text = translatedFormat;
    // Every "%d" is replaced: "Contacts(%d)" with 12 gives "Contacts(12)"; a format without "%d"
    // comes back unchanged.
    return text.replace(QLatin1String("%d"), QString::number(count));
}

QString remainingTimeText(int remainTime)
{
    QString estimate;
    // -2 means stopping; every other negative value means the estimate is not known yet.
    if (remainTime == -2) {
        estimate = SvTr("Stopping...");
    } else if (remainTime < 0) {
        estimate = SvTr("Calculating...");
    } else {
        // For example, 3725 s gives 1 h, 125 / 60 = 2 min and 5 s, so "01:02:05". Hours do not
        // wrap at 24 and grow past two digits from 100 h.
        const int hours = remainTime / 3600;
        estimate = QString::asprintf("%02llu:%02i:%02i", static_cast<unsigned long long>(hours),
                                     remainTime % 3600 / 60, remainTime % 60);
    }
    return SvTr("Remaining time:") + QLatin1Char(' ') + estimate;
}

SvCheck rowClicked(SvCheck state)
{
    // Off becomes on; on and mixed both become off.
    return state == SvCheckOff ? SvCheckOn : SvCheckOff;
}

SvCheck titleState(const std::vector<SvCheck> &rowsWithItems)
{
    // With no rows at all, both counts stay 0 and the title box is off.
    size_t on = 0, mixed = 0;
    for (SvCheck c : rowsWithItems) {
        on += c == SvCheckOn;
        mixed += c == SvCheckMixed;
    }
    if (on == 0 && mixed == 0)
        return SvCheckOff;
    // On only when every row is on. Any mix of on, off or mixed rows gives mixed.
    return on == rowsWithItems.size() ? SvCheckOn : SvCheckMixed;
}

SvCheck titleClicked(SvCheck state)
{
    // Off and mixed become on; only on becomes off.
    return state == SvCheckOn ? SvCheckOff : SvCheckOn;
}

} // namespace SvResultsLogic

void SvScanButtons::begin()
{
    // Pause stays disabled until progress shows the scan is under way.
    phase_ = Phase::Scanning;
    pauseEnabled_ = false;
    stopEnabled_ = true;
}

void SvScanButtons::progress(float value)
{
    // Pause is enabled past 4%, but only while stop is still enabled. Progress that arrives after
    // a stop or after 99% cannot enable it again.
    if (value > 0.04f && stopEnabled_)
        pauseEnabled_ = true;
    // Near the end, both buttons are disabled, but the phase waits for end().
    if (value >= 0.99f) {
        pauseEnabled_ = false;
        stopEnabled_ = false;
    }
}

void SvScanButtons::togglePause()
{
    // A click on a disabled pause button changes nothing, so Stopping and Ended are never left
    // this way.
    if (!pauseEnabled_)
        return;
    if (phase_ == Phase::Scanning)
        phase_ = Phase::Paused;
    else if (phase_ == Phase::Paused)
        phase_ = Phase::Scanning;
}

void SvScanButtons::stopConfirmed()
{
    // A stop confirmed after the scan has ended leaves it ended.
    if (phase_ == Phase::Ended)
        return;
    phase_ = Phase::Stopping;
    pauseEnabled_ = false;
    stopEnabled_ = false;
}

void SvScanButtons::end()
{
    // anySelected_ is kept, so Recover follows the last setAnySelected call.
    phase_ = Phase::Ended;
    pauseEnabled_ = false;
    stopEnabled_ = false;
}
