/*
 * Shows call records as a five-column table sorted by name ascending; each column reads one text
 * from a CallHistoryInfo, and search matches the name or the number. The direction text is passed
 * through SvTr so it appears in the current language, while name, number, date and duration are
 * shown as the record gives them.
 */
#include "CallHistoryViewController.h"

#include <QTableView>

#include "platform/SvCommon.h"
#include "results/SvResultTypes.h"
#include "views/SvViewRules.h"

namespace {

/* A column showing one text of a call. */
SvItemColumn callColumn(const char *caption, const char *sortKey, QString (*text)(const CallHistoryInfo &))
{
    // An item that is not a CallHistoryInfo yields an empty cell rather than a failed cast.
    return SvItemColumn(caption, QString::fromLatin1(sortKey), [text](const SvDataItem &item) {
        auto *call = dynamic_cast<const CallHistoryInfo *>(&item);
        return call ? text(*call) : QString();
    });
}

bool callMatches(const SvDataItem &item, const QString &text)
{
    // Non-call items never match; date, direction and duration are not searched.
    auto *call = dynamic_cast<const CallHistoryInfo *>(&item);
    return call && (SvViewRules::containsText(call->name(), text) || SvViewRules::containsText(call->phone(), text));
}

} // namespace

CallHistoryViewController::CallHistoryViewController(QWidget *parent)
    : SvTableViewController(
          SvResultCall,
          {callColumn("Name", "name", [](const CallHistoryInfo &call) { return call.name(); }),
           callColumn("Phone", "phone", [](const CallHistoryInfo &call) { return call.phone(); }),
           callColumn("Date", "date", [](const CallHistoryInfo &call) { return call.dateString(); }),
           callColumn("Type", "type",
                      [](const CallHistoryInfo &call) { return SvTr(call.typeString().toUtf8().constData()); }),
           callColumn("Duration", "duration", [](const CallHistoryInfo &call) { return call.durationString(); })},
          SvSortDescriptor(QStringLiteral("name"), true), parent)
{
    setObjectName(QStringLiteral("CallHistoryView"));
    visible()->setSearchRule(callMatches);
    // Widths are set for the first four columns only.
    table()->setColumnWidth(0, 180);
    table()->setColumnWidth(1, 140);
    table()->setColumnWidth(2, 160);
    table()->setColumnWidth(3, 110);
    layOutTableAlone();
}
