#ifndef SV_WEBLOG_H
#define SV_WEBLOG_H

/* Numbered usage events. Raising one returns at once and never fails;
 * nothing is sent yet. */

#include <QString>

#include "SvExport.h"

class SV_API SvWebLog {
public:
    static void addUserLogWithId(int eventId, int result, const QString &message = {});
};

#endif
