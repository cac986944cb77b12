/*
 * Implements the scan command. run parses the options, waits for phones, and picks one with
 * choosePhone. It routes SIGINT through a pipe to a QSocketNotifier on the main thread, starts
 * SvDataParse with a CliScanDelegate, and runs the Qt event loop until the delegate ends or
 * preparing fails and the parse has stopped running. Afterwards it counts found items per
 * category, marks each one selected according to --select, and optionally exports the selected
 * items while the listener still follows the phone. Finally it prints a summary. g_signalPipe and
 * g_interrupts are shared by the signal handler, the notifier and the export's progress callback.
 */
#include "ScanCommand.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "CliBridge.h"
#include "CliOutput.h"
#include "ScanProgressBar.h"
#include "device/SvAndDeviceInfo.h"
#include "device/SvConnectState.h"
#include "device/SvHandset.h"
#include "export/SvExportNames.h"
#include "export/SvRecoveryExport.h"
#include "platform/SvCommon.h"
#include "platform/SvNotificationCenter.h"
#include "results/SvResultTypes.h"
#include "scan/SvDataParse.h"

namespace {

/* Phones announced within this long are considered. */
constexpr auto kPhoneWait = std::chrono::seconds(5);

// Links a command-line name to the scan flag that requests it and to the result type its items
// arrive with; the array index matches categoryNames() and maskOf.
struct Category {
    const char *name;
    uint32_t flag;
    unsigned resultType;
};

/* In the order of the scan's stages; WhatsApp attachments are counted
 * apart from the conversations. */
const Category kCategories[] = {
    {"contacts", SvScanContacts, SvResultContact},   {"calls", SvScanCallHistory, SvResultCall},
    {"messages", SvScanMessages, SvResultMessages},  {"whatsapp", SvScanWhatsApp, SvResultWhatsApp},
    {"gallery", SvScanGallery, SvResultPhoto},       {"audio", SvScanAudio, SvResultAudio},
    {"videos", SvScanVideos, SvResultVideo},         {"documents", SvScanDocuments, SvResultDocument},
};
// Summary key for SvResultWhatsAppMedia items, which have no entry in kCategories; it is added
// whenever WhatsApp is scanned.
const char *const kWhatsAppMedia = "whatsappMedia";

// Deleted picks items whose isDeleted is true, Existing those whose isDeleted is false, and All
// picks every item.
enum class Select { All, Deleted, Existing };

/* ---- Ctrl-C ---- */

int g_signalPipe[2] = {-1, -1};
std::atomic<int> g_interrupts{0}; /* lock-free: safe in a signal handler */

// The first interrupt writes one byte to the pipe for the main thread. Any later one, seen through
// the post-increment, ends the process with status 130 without cleanup. Only write and _exit are
// called here.
void onInterrupt(int)
{
    if (g_interrupts++ > 0)
        _exit(ScanStopped);
    char byte = 1;
    ssize_t written = write(g_signalPipe[1], &byte, 1);
    (void)written;
}

/* Collects what the scan delivers and draws its progress. */
class CliScanDelegate : public DataParseDelegate {
public:
    // terminal selects in-place redrawing of the progress bar.
    explicit CliScanDelegate(bool terminal) : bar_(terminal) {}

    // Progress can arrive without an item. Only non-null items are kept, together with their
    // result type, for counting and export after the scan.
    void onReceive(unsigned type, const SvDataItemPtr &item, float progress, int remainTime) override
    {
        if (item)
            items.push_back({type, item});
        bar_.update(progress, remainTime);
    }
    // ended is what the main thread's poll timer waits for.
    void onEnd() override
    {
        ended = true;
        bar_.finish();
    }

    struct Found {
        unsigned type;
        SvDataItemPtr item;
    };
    std::vector<Found> items;
    bool ended = false;

private:
    ScanProgressBar bar_;
};

// Puts the full help after the message, for every argument error.
QString usageError(const QString &what)
{
    return QStringLiteral("phone-salvage-cli scan: %1\n\n").arg(what) + ScanCommand::helpText();
}

/* The phone to scan: by serial, else the only ready one. Sets *exit and
 * prints why when there is none. */
std::shared_ptr<SvAndDeviceInfo> choosePhone(const QString &serial, int *exit)
{
    // The candidates are every attached phone, or only those matching the serial. With no serial
    // and no candidate, a positive debugging-off count turns exit 2 into exit 3.
    auto attached = SvHandset::attachedDevices();
    std::vector<std::shared_ptr<SvAndDeviceInfo>> candidates;
    for (const auto &info : attached)
        if (serial.isEmpty() || info->serial() == serial)
            candidates.push_back(info);
    if (candidates.empty()) {
        *exit = ScanNoPhone;
        if (!serial.isEmpty())
            CliOutput::printError(SvTr("No phone with that serial number is attached:") + QLatin1Char(' ') + serial +
                                  QLatin1Char('\n'));
        else if (SvHandset::phonesWithDebuggingOff() > 0) {
            *exit = ScanPhoneNotReady;
            CliOutput::printError(SvTr("Switch on USB debugging on the phone.") + QLatin1Char('\n'));
        } else
            CliOutput::printError(SvTr("No phone found.") + QLatin1Char('\n'));
        return nullptr;
    }
    std::vector<std::shared_ptr<SvAndDeviceInfo>> ready;
    bool unauthorised = false, unrooted = false;
    // Each candidate lands in exactly one bucket; root is checked only for authorised phones.
    for (const auto &info : candidates) {
        if (!info->authorized())
            unauthorised = true;
        else if (!CliBridge::isRooted(*info))
            unrooted = true;
        else
            ready.push_back(info);
    }
    // A single ready phone is chosen even when other candidates are unauthorised or not rooted.
    if (ready.size() == 1)
        return ready.front();
    // Two or more ready phones exit with status 1.
    if (ready.size() > 1) {
        *exit = ScanUsageError;
        CliOutput::printError(SvTr("Several phones are ready: choose one with --serial.") + QLatin1Char('\n'));
        return nullptr;
    }
    // When no phone is ready, an unrooted candidate takes priority: one unrooted and one
    // unauthorised phone give exit 4.
    if (unrooted) {
        *exit = ScanNotRooted;
        CliOutput::printError(SvTr("The phone is not rooted: scanning needs a rooted phone.") + QLatin1Char('\n'));
    } else {
        *exit = ScanPhoneNotReady;
        (void)unauthorised;
        CliOutput::printError(SvTr("Accept this computer on the phone (allow USB debugging), then try again.") +
                              QLatin1Char('\n'));
    }
    return nullptr;
}

// For example, Deleted with a deleted item compares true with true and is chosen, while Existing
// with a deleted item compares false with true and is not.
bool isChosen(const SvDataItem &item, Select select)
{
    return select == Select::All || (select == Select::Deleted) == item.isDeleted();
}

/* Writes the selected items into a new export folder inside `parent`
 * (existing media pulled from the scanned phone), sets the summary's export
 * folder and failed files, and tells whether everything was saved. A
 * Ctrl-C during the export cancels it; what was written stays. */
bool exportSelected(const std::vector<CliScanDelegate::Found> &items, const QString &parent, uint32_t mask,
                    const SvScanDevicePtr &phone, ScanSummary *summary)
{
    // Every requested category is included in the selection even when none of its items is
    // selected, and WhatsApp media are included along with WhatsApp.
    SvExportSelection selection;
    for (const Category &category : kCategories)
        if (mask & category.flag)
            selection.include(category.resultType);
    if (mask & SvScanWhatsApp)
        selection.include(SvResultWhatsAppMedia);
    // Only the items that run marked through isChosen are added.
    for (const auto &found : items)
        if (found.item->isSelected())
            selection.add(found.type, found.item);

    // A folder that could not be made counts as one failed file, so run exits 6 and keeps the
    // temporary folder.
    const QString folder = SvMakeExportFolder(parent);
    if (folder.isEmpty()) {
        CliOutput::printError(SvTr("The export folder could not be made in") + QLatin1Char(' ') + parent +
                              QLatin1Char('\n'));
        summary->filesFailed++;
        return false;
    }
    summary->exportFolder = folder;

    SvRecoveryExport exporter(std::move(selection));
    // A Ctrl-C during the export raises g_interrupts above this starting value, and the next
    // progress callback then cancels the export; nothing is cancelled between callbacks.
    const int interruptsBefore = g_interrupts.load();
    ScanProgressBar bar(isatty(STDERR_FILENO) == 1);
    exporter.setProgressCallback([&](double percent) {
        if (g_interrupts.load() > interruptsBefore)
            exporter.cancel();
        bar.update(float(percent / 100), -1);
    });
    // Existing media are pulled from the scanned phone; a null phone or a non-zero pullFile result
    // reports failure to the exporter. The third argument is ignored.
    exporter.setPull([&](const QString &devicePath, const QString &localPath, const std::function<bool()> &) {
        return phone && phone->pullFile(devicePath, localPath) == 0;
    });
    SvExportResult result = exporter.run(folder);
    bar.finish();
    summary->filesFailed += int(result.failed.size());
    for (const QString &failed : result.failed)
        CliOutput::printError(SvTr("Not saved:") + QLatin1Char(' ') + failed + QLatin1Char('\n'));
    CliOutput::printError(result.message() + QLatin1Char('\n'));
    // A cancelled export returns false even when no file failed.
    return result.failed.isEmpty() && !result.cancelled;
}

} // namespace

// Built once from kCategories, so each name's index is also its index in kCategories.
const QStringList &ScanCommand::categoryNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const Category &category : kCategories)
            list.append(QLatin1String(category.name));
        return list;
    }();
    return names;
}

// For example, "calls, gallery" trims each name and ORs SvScanCallHistory with SvScanGallery. Any
// unknown name, or an empty string that splits into one empty name, gives 0.
uint32_t ScanCommand::maskOf(const QString &categories)
{
    uint32_t mask = 0;
    for (const QString &name : categories.split(QLatin1Char(','))) {
        int index = categoryNames().indexOf(name.trimmed());
        if (index < 0)
            return 0;
        mask |= kCategories[index].flag;
    }
    return mask;
}

QString ScanCommand::helpText()
{
    return QStringLiteral("Usage: phone-salvage-cli scan [--serial S] [--categories LIST] [--select all|deleted|existing]\n"
                          "                              [--export DIR] [--json]\n\n") +
           SvTr("Scans a rooted phone for its contacts, calls, messages, WhatsApp conversations and media, both "
                "existing and deleted, and prints what it found.") +
           QStringLiteral("\n\n  --serial S         ") + SvTr("The phone to scan (default: the only ready phone).") +
           QStringLiteral("\n  --categories LIST  ") + SvTr("Comma-separated, from:") + QLatin1Char(' ') +
           categoryNames().join(QLatin1Char(',')) + QLatin1String(" (") + SvTr("default all") + QLatin1Char(')') +
           QStringLiteral("\n  --select WHICH     ") + SvTr("Which items to export: all, deleted or existing (default all).") +
           QStringLiteral("\n  --export DIR       ") + SvTr("Saves the selected items into a new folder inside DIR.") +
           QStringLiteral("\n  --json             ") + SvTr("Prints the summary as JSON.") + QStringLiteral("\n\n") +
           SvTr("Progress goes to standard error. Ctrl-C stops the scan and keeps what was found; a second Ctrl-C ends at once.") +
           QLatin1Char('\n') +
           SvTr("Exit status: 0 done, 1 bad arguments, 2 no phone, 3 phone not ready, 4 phone not rooted, "
                "5 preparing the phone failed, 6 some files could not be saved, 130 stopped.") +
           QLatin1Char('\n');
}

// Categories appear in the QMap's sorted key order, not scan order; an empty export folder becomes
// JSON null.
QString ScanCommand::jsonSummary(const ScanSummary &summary)
{
    QJsonObject categories;
    for (auto it = summary.counts.constBegin(); it != summary.counts.constEnd(); ++it)
        categories.insert(it.key(), QJsonObject{{"existing", it->existing}, {"deleted", it->deleted}});
    QJsonObject root{{"serial", summary.serial},
                     {"stopped", summary.stopped},
                     {"categories", categories},
                     {"exportFolder", summary.exportFolder.isEmpty() ? QJsonValue() : QJsonValue(summary.exportFolder)},
                     {"filesFailed", summary.filesFailed},
                     {"filesNotPulled", summary.filesNotPulled}};
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented));
}

// Prints one line per category, such as "calls\t12 existing\t3 deleted", in sorted key order. The
// remaining lines appear only when there is an export, a failure or a stop.
QString ScanCommand::plainSummary(const ScanSummary &summary)
{
    QString text;
    for (auto it = summary.counts.constBegin(); it != summary.counts.constEnd(); ++it)
        text += QStringLiteral("%1\t%2 %3\t%4 %5\n")
                    .arg(it.key())
                    .arg(it->existing)
                    .arg(SvTr("existing"))
                    .arg(it->deleted)
                    .arg(SvTr("deleted"));
    if (!summary.exportFolder.isEmpty())
        text += SvTr("Saved to") + QLatin1Char(' ') + summary.exportFolder + QLatin1Char('\n');
    if (summary.filesFailed > 0)
        text += QString::number(summary.filesFailed) + QLatin1Char(' ') + SvTr("files could not be saved") +
                QLatin1Char('\n');
    if (summary.stopped)
        text += SvTr("The scan was stopped; these are the items found until then.") + QLatin1Char('\n');
    return text;
}

int ScanCommand::run(const QStringList &arguments)
{
    QString serial, exportDir;
    uint32_t mask = 0xff;
    Select select = Select::All;
    bool json = false;
    // --categories replaces the current mask; given twice, the last one counts.
    for (int i = 0; i < arguments.size(); i++) {
        const QString &argument = arguments[i];
        // An option that needs a value checks hasValue first; without a valid value it falls
        // through to the final bad-argument error.
        bool hasValue = i + 1 < arguments.size();
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            CliOutput::print(helpText());
            return ScanDone;
        }
        if (argument == QLatin1String("--json")) {
            json = true;
        } else if (argument == QLatin1String("--serial") && hasValue && !arguments[i + 1].isEmpty()) {
            serial = arguments[++i];
        } else if (argument == QLatin1String("--categories") && hasValue && maskOf(arguments[i + 1]) != 0) {
            mask = maskOf(arguments[++i]);
        } else if (argument == QLatin1String("--select") && hasValue) {
            QString which = arguments[++i];
            if (which == QLatin1String("all"))
                select = Select::All;
            else if (which == QLatin1String("deleted"))
                select = Select::Deleted;
            else if (which == QLatin1String("existing"))
                select = Select::Existing;
            else {
                CliOutput::printError(usageError(QStringLiteral("bad value \"%1\" for --select").arg(which)));
                return ScanUsageError;
            }
        } else if (argument == QLatin1String("--export") && hasValue && !arguments[i + 1].isEmpty()) {
            exportDir = arguments[++i];
        } else {
            CliOutput::printError(usageError(QStringLiteral("bad argument \"%1\"").arg(argument)));
            return ScanUsageError;
        }
    }

    // Waits up to five seconds; choosePhone sees only the phones announced by then.
    CliBridge::waitForPhones(kPhoneWait);
    int exit = ScanDone;
    std::shared_ptr<SvAndDeviceInfo> phone = choosePhone(serial, &exit);
    // Every early return after waitForPhones stops the listener it started.
    if (!phone) {
        SvHandset::stopListenDevice();
        return exit;
    }

    /* Ctrl-C reaches the main thread through a pipe. */
    if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        CliOutput::printError(QStringLiteral("phone-salvage-cli scan: cannot watch for Ctrl-C\n"));
        SvHandset::stopListenDevice();
        return ScanUsageError;
    }
    QSocketNotifier interrupts(g_signalPipe[0], QSocketNotifier::Read);
    bool stopped = false;
    // Runs on the main thread. It drains every byte, then stops the parse only once, however many
    // bytes arrived.
    QObject::connect(&interrupts, &QSocketNotifier::activated, [&] {
        char byte;
        while (read(g_signalPipe[0], &byte, 1) > 0) {
        }
        if (!stopped) {
            stopped = true;
            CliOutput::printError(QLatin1Char('\n') + SvTr("Stopping the scan (Ctrl-C again ends at once)...") +
                                  QLatin1Char('\n'));
            SvDataParse::stopParse();
        }
    });
    // Installed after the notifier exists, so the first Ctrl-C always has a reader on the main
    // thread.
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);

    bool prepareFailed = false;
    // Delivered on the main thread, which is where the poll timer reads prepareFailed.
    SvObservation failures(SvConnectStateChanged, SvDelivery::MainThread, [&](const SvNotification &n) {
        if (n.userInfo.value(SvConnectStatusKey).toUInt() == SvConnectPrepareFailed)
            prepareFailed = true;
    });

    // The bar redraws in place only when standard error is a terminal.
    auto delegate = std::make_shared<CliScanDelegate>(isatty(STDERR_FILENO) == 1);
    const SvScanDevicePtr scanned = SvScanDevice::phone(phone);
    SvDataParse::setDevice(scanned);
    SvDataParse::startParse(mask, delegate);

    /* The main thread answers the scan until all of its work has ended. */
    QTimer poll;
    // Quitting also waits until the parse is no longer running, so the device is cleared only
    // after the parse has stopped using it.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if ((delegate->ended || prepareFailed) && !SvDataParse::isRunning())
            QCoreApplication::quit();
    });
    poll.start(50);
    QCoreApplication::exec();
    SvDataParse::setDevice(nullptr);

    // A prepare failure counts only if the delegate never ended; in that case nothing is printed
    // on standard output.
    if (prepareFailed && !delegate->ended) {
        SvHandset::stopListenDevice();
        CliOutput::printError(SvTr("The phone could not be prepared for the scan. Unplug it, plug it in again and retry.") +
                              QLatin1Char('\n'));
        return ScanPrepareFailed;
    }

    ScanSummary summary;
    summary.serial = phone->serial();
    summary.stopped = stopped;
    summary.filesNotPulled = SvDataParse::filesNotPulled();
    // Every chosen category gets an entry, so zero counts are printed as well.
    for (const Category &category : kCategories)
        if (mask & category.flag)
            summary.counts.insert(QLatin1String(category.name), {});
    if (mask & SvScanWhatsApp)
        summary.counts.insert(QLatin1String(kWhatsAppMedia), {});
    for (const auto &found : delegate->items) {
        // An item whose result type matches neither a category nor WhatsApp media is neither
        // counted nor selected.
        QString name = found.type == SvResultWhatsAppMedia ? QLatin1String(kWhatsAppMedia) : QString();
        for (const Category &category : kCategories)
            if (category.resultType == found.type)
                name = QLatin1String(category.name);
        if (name.isEmpty())
            continue;
        CategoryCount &count = summary.counts[name];
        (found.item->isDeleted() ? count.deleted : count.existing)++;
        // Selection is set on every counted item and overwrites whatever the scan had set.
        found.item->setIsSelected(isChosen(*found.item, select));
    }
    /* Existing media are pulled from the phone, so the bridge keeps
     * following it until the export is done. */
    if (!exportDir.isEmpty())
        exportSelected(delegate->items, exportDir, mask, scanned, &summary);
    SvHandset::stopListenDevice();

    // The summary is printed after the export, so it includes the export folder and the failed
    // files.
    CliOutput::print(json ? jsonSummary(summary) : plainSummary(summary));
    /* The pulled databases and found files are the user's private data:
     * nothing of them stays behind, unless some could not be saved. */
    if (summary.filesFailed == 0)
        SvCommon::removeFileOrDir(SvDataParse::tempFolder());
    else
        CliOutput::printError(SvTr("The found files stay in") + QLatin1Char(' ') + SvDataParse::tempFolder() +
                              QLatin1Char('\n'));
    // Failed files take precedence over a stop: a stopped scan with a failed export exits with
    // status 6.
    if (summary.filesFailed > 0)
        return ScanFilesNotSaved;
    return stopped ? ScanStopped : ScanDone;
}
