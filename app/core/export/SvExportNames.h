#ifndef SV_EXPORTNAMES_H
#define SV_EXPORTNAMES_H

/* Names in the export folder. Names come from the phone (file paths of
 * found and existing media), so they are reduced to one harmless file
 * name before use, and a name already taken gets a numbered suffix
 * ("name (2).jpg") so that no file replaces another. */

#include <QDateTime>
#include <QString>

#include "SvExport.h"

/* The last path component of a phone or local path made safe as a single
 * file name: control characters become "_", an empty name, "." and ".."
 * become "unnamed", and the name is shortened to fit the file system
 * (the extension is kept). */
SV_API QString SvSafeFileName(const QString &pathOrName);

/* Creates an empty file named after safeName in folder, or after the
 * first free "base (n).ext" when that name is taken. Never replaces or
 * follows anything that exists. Gives the new file's path, or the empty
 * text when no file can be created there. */
SV_API QString SvCreateFreeFile(const QString &folder, const QString &safeName);

/* Makes a new export folder in parent (created when missing): named
 * "PSV_Export_" + now as "yyyyMMddHHmmss", or that name with " (n)" when
 * it exists already, so that two exports never mix. Gives its path, or
 * the empty text when it cannot be made. */
SV_API QString SvMakeExportFolder(const QString &parent,
                                  const QDateTime &now = QDateTime::currentDateTime());

#endif
