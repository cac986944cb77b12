#ifndef SV_WEBLOG_H
#define SV_WEBLOG_H

/* Numbered usage events and feedback reports for the maker's log service.
 * Raising an event returns at once and never fails: events wait in a queue
 * that one background task at a time drains in order, sending each as one
 * JSON object by HTTPS POST to the configuration's "Url_EventLog". Without
 * that address nothing leaves the machine and the event goes to the
 * application log. Events carry only the event number, its result and
 * message, the product number, the language, the site id and the version:
 * never phone data or serial numbers. */

#include <QString>

#include "SvExport.h"

class SV_API SvWebLog {
public:
    static constexpr int kProductNumber = 151;
    /* AddReportLog's result when no address is configured. */
    static constexpr int kNotConfigured = -1000;

    /* Queues the event and makes sure a drain task runs. */
    static void addUserLogWithId(int eventId, int result, const QString &message = {});
    /* Reports the event in the calling thread; returns the report's result. */
    static int addUserLogBlockWithId(int eventId, int result, const QString &message = {});
    /* Sends a feedback report as a JSON object by HTTPS POST to
     * "Url_Feedback"; 0 when the server accepted it, else the HTTP status or
     * libcurl's code negated, or kNotConfigured (the report is then only
     * written to the application log). Blocks: call from a background
     * thread. */
    static int AddReportLog(int kind, const QString &email, const QString &message, const QString &uploadIds);

    /* Whether no event waits and no drain task runs (tests). */
    static bool idle();
};

#endif
