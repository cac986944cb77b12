/*
 * Implements the devices command. It parses --wait and --json, waits through CliBridge for phones,
 * and turns each attached device into a PhoneRow. It then adds one blank row per phone with
 * debugging off, prints the rows as tab-separated text or JSON, and derives the exit code from
 * them. Rows without a ROM family carry only serial and status, and both listings use that
 * emptiness to print dashes or leave fields out. The device listener is stopped after collecting
 * and before printing.
 */
#include "DevicesCommand.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "CliBridge.h"
#include "CliOutput.h"
#include "device/SvAndDeviceInfo.h"
#include "device/SvHandset.h"
#include "platform/SvCommon.h"

namespace {

const char *const kReady = "ready";
const char *const kUnauthorized = "unauthorized";
const char *const kDebuggingOff = "debugging off";
const char *const kNotRooted = "not rooted";

// Maps the ROM type to a lowercase family name; SvRomOther and any value not listed reach the
// final return and give "other".
QString romFamily(SvRomType type)
{
    switch (type) {
    case SvRomXiaomi: return QStringLiteral("xiaomi");
    case SvRomHuawei: return QStringLiteral("huawei");
    case SvRomSamsung: return QStringLiteral("samsung");
    case SvRomOther: break;
    }
    return QStringLiteral("other");
}

// An unauthorised phone gets only serial and status, so its romFamily stays empty, which the
// listings read as "no details". An authorised phone always gets a non-empty romFamily, because
// romFamily returns a name in every case.
PhoneRow rowOf(const SvAndDeviceInfo &info)
{
    PhoneRow row;
    row.serial = info.serial();
    if (!info.authorized()) {
        row.status = QLatin1String(kUnauthorized);
        return row;
    }
    bool root = CliBridge::isRooted(info);
    row.status = QLatin1String(root ? kReady : kNotRooted);
    row.manufacturer = info.manufacturer();
    row.model = info.model();
    row.androidVersion = info.osVersion();
    row.versionDouble = info.versionDouble();
    row.romFamily = romFamily(info.romType());
    return row;
}

// Attached devices come first, in the order SvHandset returns them. Then one row with an empty
// serial is added per phone counted with debugging off; a count of 2 adds two "debugging off"
// rows.
QVector<PhoneRow> collect()
{
    QVector<PhoneRow> rows;
    for (const auto &info : SvHandset::attachedDevices())
        rows.append(rowOf(*info));
    for (int i = SvHandset::phonesWithDebuggingOff(); i > 0; i--) {
        PhoneRow row;
        row.status = QLatin1String(kDebuggingOff);
        rows.append(row);
    }
    return rows;
}

// Used for every text column except status and the version number.
QString orDash(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("-") : text;
}

} // namespace

QString DevicesCommand::helpText()
{
    return QStringLiteral("Usage: phone-salvage-cli devices [--wait SECONDS] [--json]\n\n") +
           SvTr("Lists the phones attached to this computer and tells whether each can be scanned.") +
           QStringLiteral("\n\n  --wait SECONDS  ") +
           SvTr("Waits up to SECONDS for the phones to be found (default 3).") +
           QStringLiteral("\n  --json          ") + SvTr("Prints the list as JSON.") +
           QStringLiteral("\n\nEach line: serial, status (ready, unauthorized, debugging off, not rooted), "
                          "manufacturer, model, Android version, version number, ROM family; "
                          "separated by tabs.\n") +
           SvTr("Exit status: 0 a phone is ready, 2 no phone, 3 phones but none ready.") + QLatin1Char('\n');
}

QString DevicesCommand::plainListing(const QVector<PhoneRow> &rows)
{
    QString text;
    for (const PhoneRow &row : rows) {
        // The version-number column tests romFamily, not versionDouble, to choose a dash: 9 prints
        // as "9.0" with one decimal, and an unauthorised row prints "-".
        QStringList fields = {orDash(row.serial), row.status, orDash(row.manufacturer), orDash(row.model),
                              orDash(row.androidVersion),
                              row.romFamily.isEmpty() ? QStringLiteral("-")
                                                      : QString::number(row.versionDouble, 'f', 1),
                              orDash(row.romFamily)};
        text += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

QString DevicesCommand::jsonListing(const QVector<PhoneRow> &rows)
{
    QJsonArray phones;
    for (const PhoneRow &row : rows) {
        // An empty serial, as on debugging-off rows, becomes JSON null rather than an empty
        // string.
        QJsonObject phone{{"serial", row.serial.isEmpty() ? QJsonValue() : QJsonValue(row.serial)},
                          {"status", row.status}};
        // The detail fields are written only for rows whose romFamily was set, that is for
        // authorised phones.
        if (!row.romFamily.isEmpty()) {
            phone.insert("manufacturer", row.manufacturer);
            phone.insert("model", row.model);
            phone.insert("androidVersion", row.androidVersion);
            phone.insert("versionDouble", row.versionDouble);
            phone.insert("romFamily", row.romFamily);
        }
        phones.append(phone);
    }
    return QString::fromUtf8(QJsonDocument(phones).toJson(QJsonDocument::Indented));
}

// Any ready row wins: rows [unauthorized, ready] give 0, [not rooted] gives 3, and no rows give 2.
int DevicesCommand::exitCode(const QVector<PhoneRow> &rows)
{
    if (rows.isEmpty())
        return DevicesNoPhone;
    for (const PhoneRow &row : rows)
        if (row.status == QLatin1String(kReady))
            return DevicesReady;
    return DevicesNoneReady;
}

int DevicesCommand::run(const QStringList &arguments)
{
    // Default wait is 3 seconds. --wait takes fractions from 0 up to one day; anything else, or
    // --wait as the last argument, reaches the bad-argument error, whose message names "--wait".
    double waitSeconds = 3;
    bool json = false;
    for (int i = 0; i < arguments.size(); i++) {
        const QString &argument = arguments[i];
        // --help ends parsing at once and returns 0, even after other arguments.
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            CliOutput::print(helpText());
            return DevicesReady;
        }
        if (argument == QLatin1String("--json")) {
            json = true;
            continue;
        }
        if (argument == QLatin1String("--wait") && i + 1 < arguments.size()) {
            bool ok = false;
            waitSeconds = arguments[++i].toDouble(&ok);
            if (ok && waitSeconds >= 0 && waitSeconds <= 24 * 3600)
                continue;
        }
        CliOutput::printError(QStringLiteral("phone-salvage-cli devices: bad argument \"%1\"\n\n").arg(argument) +
                              helpText());
        return DevicesUsageError;
    }

    // Seconds are truncated to milliseconds: 1.5 becomes 1500 ms, and 0 gives a deadline that is
    // already due.
    CliBridge::waitForPhones(std::chrono::milliseconds(qint64(waitSeconds * 1000)));
    QVector<PhoneRow> rows = collect();
    // Stopped only after collect, which reads SvHandset's current list of devices.
    SvHandset::stopListenDevice();

    CliOutput::print(json ? jsonListing(rows) : plainListing(rows));
    int code = exitCode(rows);
    // The hints are printed only in plain mode; in JSON mode the exit code alone tells the
    // outcome.
    if (!json && code == DevicesNoPhone)
        CliOutput::printError(SvTr("No phone found.") + QLatin1Char('\n'));
    if (!json && code == DevicesNoneReady)
        CliOutput::printError(
            SvTr("No attached phone is ready: switch on USB debugging, accept this computer on the phone, and use a rooted phone.") +
            QLatin1Char('\n'));
    return code;
}
