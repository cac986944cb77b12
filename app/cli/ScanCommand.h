#ifndef SV_SCANCOMMAND_H
#define SV_SCANCOMMAND_H

/* "phone-salvage-cli scan": scans one phone over the chosen categories,
 * shows the progress on standard error and prints a summary. Ctrl-C stops
 * the scan the way the stop button does; a second Ctrl-C ends at once. */

#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>

enum ScanExit {
    ScanDone = 0,
    ScanUsageError = 1,
    ScanNoPhone = 2,         /* no phone, or not the one asked for */
    ScanPhoneNotReady = 3,   /* debugging off or computer not authorised */
    ScanNotRooted = 4,
    ScanPrepareFailed = 5,
    ScanFilesNotSaved = 6,   /* the export could not save every file */
    ScanStopped = 130        /* stopped with Ctrl-C */
};

/* Found items of one category. */
struct CategoryCount {
    int existing = 0;
    int deleted = 0;
};

struct ScanSummary {
    QString serial;
    bool stopped = false;
    /* By category name ("contacts", "calls", ...), the chosen ones only. */
    QMap<QString, CategoryCount> counts;
    QString exportFolder; /* empty without an export */
    int filesFailed = 0;  /* files the export could not save */
    int filesNotPulled = 0; /* found on the phone but not pulled */
};

class ScanCommand {
public:
    /* Arguments after "scan"; returns the exit code. */
    static int run(const QStringList &arguments);

    static QString helpText();
    /* The category names in their order and their flags. */
    static const QStringList &categoryNames();
    /* A comma-separated list of names: the mask, 0 for an unknown name. */
    static uint32_t maskOf(const QString &categories);
    static QString jsonSummary(const ScanSummary &summary);
    static QString plainSummary(const ScanSummary &summary);
};

#endif
