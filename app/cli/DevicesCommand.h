#ifndef SV_DEVICESCOMMAND_H
#define SV_DEVICESCOMMAND_H

/* "phone-salvage-cli devices": waits for the session bridge, then lists
 * every phone with its state. */

#include <QString>
#include <QStringList>
#include <QVector>

/* Exit codes. */
enum DevicesExit { DevicesReady = 0, DevicesUsageError = 1, DevicesNoPhone = 2, DevicesNoneReady = 3 };

struct PhoneRow {
    QString serial;
    QString status; /* "ready", "unauthorized", "debugging off", "not rooted" */
    QString manufacturer;
    QString model;
    QString androidVersion;
    double versionDouble = 0;
    QString romFamily; /* "xiaomi", "huawei", "samsung", "other"; empty when unknown */
};

class DevicesCommand {
public:
    /* Arguments after "devices"; returns the exit code. */
    static int run(const QStringList &arguments);

    static QString helpText();
    static QString plainListing(const QVector<PhoneRow> &rows);
    static QString jsonListing(const QVector<PhoneRow> &rows);
    static int exitCode(const QVector<PhoneRow> &rows);
};

#endif
