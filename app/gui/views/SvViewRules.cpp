/*
 * Applies the filter, selection-state and text-matching rules the category views share.
 */
#include "SvViewRules.h"

#include "platform/SvCommon.h"

namespace {

constexpr const char *kFilterNames[SvViewRules::kFilterCount] = {"Show All", "Show Only Deleted", "Show Only Existed"};

} // namespace

namespace SvViewRules {

SvCheck selectionState(qsizetype selected, qsizetype total)
{
    // Nothing selected, or an empty list, counts as off.
    if (selected <= 0 || total <= 0)
        return SvCheckOff;
    // Example: 3 of 5 gives mixed; 5 of 5 gives on.
    return selected >= total ? SvCheckOn : SvCheckMixed;
}

const char *filterName(int index)
{
    // An out-of-range index falls back to the Show All name.
    return index >= 0 && index < kFilterCount ? kFilterNames[index] : kFilterNames[ShowAll];
}

QString filterEntryText(int index, qsizetype total, qsizetype deleted)
{
    qsizetype count = total;
    if (index == OnlyDeleted)
        count = deleted;
    else if (index == OnlyExisted)
        count = total - deleted;
    return QStringLiteral("%1 (%2)").arg(SvTr(filterName(index))).arg(count);
}

int filterIndexOfText(const QString &text)
{
    for (int index = 0; index < kFilterCount; ++index) {
        // Translated names are compared, so text typed in the current language matches.
        if (text.contains(SvTr(kFilterNames[index]), Qt::CaseInsensitive))
            return index;
    }
    return ShowAll;
}

bool passesFilter(int index, bool isDeleted)
{
    if (index == OnlyDeleted)
        return isDeleted;
    if (index == OnlyExisted)
        return !isDeleted;
    // An unknown index lets every item through.
    return true;
}

bool containsText(const QString &field, const QString &text)
{
    return field.contains(text, Qt::CaseInsensitive);
}

} // namespace SvViewRules
