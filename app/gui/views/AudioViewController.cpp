/*
 * Shows audio files, and through DocumentViewController documents, as a table of name, size and
 * format sorted by name ascending. Each column reads its text only from an AudioInfo, and the
 * search rule matches the name or the format. The protected constructor takes the result type, so
 * documents reuse the same columns, widths and search rule, differing only in type and object
 * name.
 */
#include "AudioViewController.h"

#include <QTableView>

#include "platform/SvCommon.h"
#include "results/SvResultTypes.h"
#include "views/SvViewRules.h"

namespace {

// Wraps a plain function on AudioInfo into a column; an item of any other type gets an empty cell
// instead of a failed cast.
SvItemColumn fileColumn(const char *caption, const char *sortKey, QString (*text)(const AudioInfo &))
{
    return SvItemColumn(caption, QString::fromLatin1(sortKey), [text](const SvDataItem &item) {
        auto *file = dynamic_cast<const AudioInfo *>(&item);
        return file ? text(*file) : QString();
    });
}

bool fileMatches(const SvDataItem &item, const QString &text)
{
    // Items that are not AudioInfo never match, and the size is not searched.
    auto *file = dynamic_cast<const AudioInfo *>(&item);
    return file && (SvViewRules::containsText(file->name(), text) || SvViewRules::containsText(file->format(), text));
}

} // namespace

AudioViewController::AudioViewController(QWidget *parent) : AudioViewController(SvResultAudio, parent)
{
    setObjectName(QStringLiteral("AudioView"));
}

AudioViewController::AudioViewController(unsigned resultType, QWidget *parent)
    : SvTableViewController(resultType,
                            {fileColumn("Name", "name", [](const AudioInfo &file) { return file.name(); }),
                             fileColumn("Size", "size",
                                        [](const AudioInfo &file) { return SvCommon::sizeToString(file.size()); }),
                             fileColumn("Format", "format", [](const AudioInfo &file) { return file.format(); })},
                            SvSortDescriptor(QStringLiteral("name"), true), parent)
{
    visible()->setSearchRule(fileMatches);
    table()->setColumnWidth(0, 320);
    table()->setColumnWidth(1, 120);
    layOutTableAlone();
}

DocumentViewController::DocumentViewController(QWidget *parent) : AudioViewController(SvResultDocument, parent)
{
    setObjectName(QStringLiteral("DocumentView"));
}
