/*
 * Writes a selection of recovered items into one export folder and tallies what was saved and what
 * failed. run walks a fixed list of writers in order. Four text writers each write one UTF-8 file.
 * Five media writers copy a local file, or pull it from the phone, into a free name per item.
 * isCancelled is checked between writers and inside each writer's loop, and percentages go to
 * progress_ when one is set. SvExportSelection holds an optional list per category, so an absent
 * category differs from an empty one.
 */
#include "export/SvRecoveryExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <unistd.h>

#include "device/SvAndDevice.h"
#include "device/SvProgress.h"
#include "export/SvExportNames.h"
#include "online/SvWebLog.h"
#include "platform/SvCommon.h"
#include "results/SvResultTypes.h"

namespace {

/* Usage events of the writers. */
enum {
    kEventCalls = 12501,
    kEventContacts = 12502,
    kEventMessages = 12503,
    kEventWhatsApp = 12515,
    kEventWhatsAppAttachments = 12516,
    kEventGallery = 12511,
    kEventDocuments = 12520,
    kEventVideos = 12529,
    kEventAudio = 12530
};

const QString kSeparator = QStringLiteral("   ");
// Media copies move 1 MiB at a time, so a cancel is seen between chunks.
constexpr qint64 kCopyChunk = 1 << 20;

/* Raises the writer's usage event and gives the selected items, or
 * nothing when the category is absent or has nothing selected. */
template <class T>
const QList<std::shared_ptr<T>> *selectedItems(const SvExportSelection::Items<T> &items, int usageEvent)
{
    // An absent category raises no event. A present but empty one raises the event and still
    // writes nothing.
    if (!items)
        return nullptr;
    SvWebLog::addUserLogWithId(usageEvent, 0);
    return items->isEmpty() ? nullptr : &*items;
}

template <class T>
bool addAs(SvExportSelection::Items<T> &list, const SvDataItemPtr &item)
{
    // An item of the wrong class is refused and the list is left unchanged. The list is created on
    // the first accepted item.
    auto typed = std::dynamic_pointer_cast<T>(item);
    if (!typed)
        return false;
    if (!list)
        list.emplace();
    list->append(std::move(typed));
    return true;
}

template <class T>
bool anyExisting(const SvExportSelection::Items<T> &items)
{
    // True when the category holds an item not flagged deleted. An absent category counts as
    // having none.
    return items && std::any_of(items->begin(), items->end(), [](const auto &item) { return !item->isDeleted(); });
}

/* Makes a written file survive a crash of this computer. */
bool syncToDisk(QFile &file)
{
    // flush moves Qt's buffer to the descriptor and fsync pushes it to the disk. If either fails,
    // the write counts as failed.
    return file.flush() && ::fsync(file.handle()) == 0;
}

// Turns the cancel predicate into the progress answer, where 1 asks the pull to stop. It holds
// only a reference to the function, so the function must outlive every pull that uses this object.
class StopOnCancel : public SvProgressTarget {
public:
    explicit StopOnCancel(const std::function<bool()> &stop) : stop_(stop) {}
    int progressCall(int64_t, int64_t) override { return stop_ && stop_() ? 1 : 0; }

private:
    const std::function<bool()> &stop_;
};

} // namespace

// Creates an empty list when the category has none, so its writer runs and logs its event even
// with no items. Existing lists are kept, and unknown codes are ignored.
void SvExportSelection::include(unsigned resultType)
{
    switch (resultType) {
    case SvResultContact: if (!contacts) contacts.emplace(); break;
    case SvResultCall: if (!calls) calls.emplace(); break;
    case SvResultMessages: if (!messages) messages.emplace(); break;
    case SvResultWhatsApp: if (!whatsApp) whatsApp.emplace(); break;
    case SvResultWhatsAppMedia: if (!whatsAppAttachments) whatsAppAttachments.emplace(); break;
    case SvResultPhoto: if (!photos) photos.emplace(); break;
    case SvResultVideo: if (!videos) videos.emplace(); break;
    case SvResultAudio: if (!audio) audio.emplace(); break;
    case SvResultDocument: if (!documents) documents.emplace(); break;
    default: break;
    }
}

// Returns false for an unknown code or an item of the wrong class. In either case nothing is
// stored.
bool SvExportSelection::add(unsigned resultType, const SvDataItemPtr &item)
{
    switch (resultType) {
    case SvResultContact: return addAs(contacts, item);
    case SvResultCall: return addAs(calls, item);
    case SvResultMessages: return addAs(messages, item);
    case SvResultWhatsApp: return addAs(whatsApp, item);
    case SvResultWhatsAppMedia: return addAs(whatsAppAttachments, item);
    case SvResultPhoto: return addAs(photos, item);
    case SvResultVideo: return addAs(videos, item);
    /* A document is an AudioInfo too: only code 8 files it as audio. */
    case SvResultAudio: return !std::dynamic_pointer_cast<DocumentInfo>(item) && addAs(audio, item);
    case SvResultDocument: return addAs(documents, item);
    default: return false;
    }
}

bool SvExportSelection::hasExistedData() const
{
    // Only photos, videos and audio are checked. Text categories, attachments and documents never
    // count.
    return anyExisting(photos) || anyExisting(videos) || anyExisting(audio);
}

QString SvExportResult::message() const
{
    if (failed.isEmpty())
        return SvTr("Successfully Recovered! You can open the folder to preview your file now!");
    if (failed.size() == 1)
        return SvTr("1 file could not be saved. You can open the folder to see what was recovered.");
    return SvTr("%1 files could not be saved. You can open the folder to see what was recovered.")
        .arg(failed.size());
}

SvRecoveryExport::SvRecoveryExport(SvExportSelection selection) : selection_(std::move(selection)) {}

SvRecoveryExport::PullFunction SvRecoveryExport::pullFrom(std::shared_ptr<SvAndDevice> device)
{
    // The device is captured by shared pointer, so it lives as long as the function. With no
    // device every pull fails. A zero return from pullFile means success.
    return [device](const QString &devicePath, const QString &localPath, const std::function<bool()> &stop) {
        if (!device)
            return false;
        StopOnCancel target(stop);
        return device->pullFile(devicePath, localPath, &target) == 0;
    };
}

SvExportResult SvRecoveryExport::run(const QString &folder)
{
    // All state is reset on each call, so one object can export again.
    folder_ = folder;
    result_ = SvExportResult();
    result_.folder = folder;
    /* An empty path would put the files in the working folder. */
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        // An unusable folder is reported as its own path in failed, and no writer runs.
        result_.failed.append(folder);
        return result_;
    }

    struct Step {
        void (SvRecoveryExport::*writer)();
        double progressAfter; /* text steps; media steps report per item */
    };
    // Text steps report fixed percentages of 3, 5, 8 and 10. Media steps report from inside
    // recoverMedia, and -1 means no report after the step.
    static constexpr Step kSteps[] = {
        {&SvRecoveryExport::recoverContactsInFolder, 3},
        {&SvRecoveryExport::recoverCallHistoryInFolder, 5},
        {&SvRecoveryExport::recoverMessagesInFolder, 8},
        {&SvRecoveryExport::recoverWhatsAppInFolder, 10},
        {&SvRecoveryExport::recoverWhatsappAttachmentsInFolder, -1},
        {&SvRecoveryExport::recoverGalleryInFolder, -1},
        {&SvRecoveryExport::recoverVideosInFolder, -1},
        {&SvRecoveryExport::recoverAudiosInFolder, -1},
        {&SvRecoveryExport::recoverDocumentsInFolder, -1},
    };
    bool first = true;
    for (const Step &step : kSteps) {
        // The first writer always runs. Cancellation stops only later steps, and each writer also
        // checks it inside its own loop.
        if (!first && isCancelled())
            break;
        first = false;
        (this->*step.writer)();
        if (step.progressAfter >= 0)
            report(step.progressAfter);
    }
    result_.cancelled = isCancelled();
    /* The per-item steps count items from zero, so they end short of the
       whole; a finished export says so. */
    if (!result_.cancelled)
        report(100);
    return result_;
}

void SvRecoveryExport::report(double percent)
{
    if (progress_)
        progress_(percent);
}

void SvRecoveryExport::writeText(const QString &fileName, const QByteArray &text)
{
    QFile file(QDir(folder_).filePath(fileName));
    // Append mode means an existing file of that name gains the text rather than being replaced. A
    // short write or a failed sync is recorded as a failure.
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(text) == text.size() &&
                   syncToDisk(file);
    if (written)
        ++result_.savedFiles;
    else
        result_.failed.append(fileName);
}

void SvRecoveryExport::recoverContactsInFolder()
{
    const auto *contacts = selectedItems(selection_.contacts, kEventContacts);
    if (!contacts)
        return;
    const QString nameCaption = SvTr("Name:\n");
    const QString phoneCaption = SvTr("Phone number:\n");
    const QString emailCaption = SvTr("Email:\n");
    QString text;
    for (const ContactInfoPtr &contact : *contacts) {
        text += nameCaption + kSeparator + contact->name() + QLatin1Char('\n');
        text += phoneCaption;
        // A missing number or email list prints its caption with nothing under it.
        for (const QString &number : contact->phoneNumber().value_or(QStringList()))
            text += kSeparator + number + QLatin1Char('\n');
        text += emailCaption;
        for (const QString &address : contact->email().value_or(QStringList()))
            text += kSeparator + address + QLatin1Char('\n');
        text += QLatin1Char('\n');
        // After a cancel, the text built so far is still written.
        if (isCancelled())
            break;
    }
    writeText(QStringLiteral("contacts.txt"), text.toUtf8());
}

void SvRecoveryExport::recoverCallHistoryInFolder()
{
    const auto *calls = selectedItems(selection_.calls, kEventCalls);
    if (!calls)
        return;
    QString text;
    for (const CallHistoryInfoPtr &call : *calls) {
        // Every field of every call is followed by the separator. No newline is written, so all
        // calls form one running line.
        for (const QString &field :
             {call->name(), call->phone(), call->dateString(), call->typeString(), call->durationString()})
            text += field + kSeparator;
        if (isCancelled())
            break;
    }
    writeText(QStringLiteral("callHistory.txt"), text.toUtf8());
}

void SvRecoveryExport::recoverMessagesInFolder()
{
    recoverConversations(selection_.messages, kEventMessages, "messages.txt");
}

void SvRecoveryExport::recoverWhatsAppInFolder()
{
    recoverConversations(selection_.whatsApp, kEventWhatsApp, "messagesWhatsapp.txt");
}

void SvRecoveryExport::recoverConversations(const SvExportSelection::Items<MessagesInfo> &items, int usageEvent,
                                            const char *fileName)
{
    const auto *conversations = selectedItems(items, usageEvent);
    if (!conversations)
        return;
    QString text;
    for (const MessagesInfoPtr &conversation : *conversations) {
        // Each conversation is its number, then a date-and-direction line and a content line per
        // message, then a blank line.
        text += conversation->toPhoneNumber() + QLatin1Char('\n');
        for (const MessageInfoPtr &message : conversation->messages()) {
            text += message->dateTimeString() + kSeparator +
                    (message->isSend() ? QLatin1String("send") : QLatin1String("receive")) +
                    QLatin1String("\n ") + message->content() + QLatin1Char('\n');
        }
        text += QLatin1Char('\n');
        if (isCancelled())
            break;
    }
    writeText(QString::fromLatin1(fileName), text.toUtf8());
}

void SvRecoveryExport::recoverWhatsappAttachmentsInFolder()
{
    recoverMedia(selection_.whatsAppAttachments, kEventWhatsAppAttachments, 10, 10);
}

void SvRecoveryExport::recoverGalleryInFolder()
{
    recoverMedia(selection_.photos, kEventGallery, 20, 20);
}

void SvRecoveryExport::recoverVideosInFolder()
{
    recoverMedia(selection_.videos, kEventVideos, 40, 20);
}

void SvRecoveryExport::recoverAudiosInFolder()
{
    recoverMedia(selection_.audio, kEventAudio, 60, 20);
}

void SvRecoveryExport::recoverDocumentsInFolder()
{
    recoverMedia(selection_.documents, kEventDocuments, 80, 20);
}

template <class T>
void SvRecoveryExport::recoverMedia(const SvExportSelection::Items<T> &items, int usageEvent, double base,
                                    double span)
{
    const auto *media = selectedItems(items, usageEvent);
    if (!media)
        return;
    // stop is kept alive for the whole loop, because StopOnCancel references it rather than
    // holding its own copy.
    const std::function<bool()> stop = [this] { return isCancelled(); };
    const qsizetype n = media->size();
    for (qsizetype i = 0; i < n && !isCancelled(); ++i) {
        const auto &item = media->at(i);
        const QString localPath = item->localPath();
        const QString devicePath = item->devicePath();
        // A local copy is preferred. The phone path is used only when no local path exists.
        const QString source = !localPath.isEmpty() ? localPath : devicePath;
        // The target is created empty first, which reserves a name without overwriting anything.
        // An empty source or no free name leaves target empty.
        const QString target = source.isEmpty() ? QString() : SvCreateFreeFile(folder_, SvSafeFileName(source));

        bool saved = false;
        if (!target.isEmpty()) {
            saved = !localPath.isEmpty() ? copyFile(localPath, target) : pull_ && pull_(devicePath, target, stop);
            // A failed or partial file is removed, so the folder holds only complete saves.
            if (!saved)
                QFile::remove(target);
        }
        // An item stopped by a cancel counts as neither saved nor failed.
        if (saved)
            ++result_.savedFiles;
        else if (!isCancelled()) /* a file cut short by the user is not a failure */
            result_.failed.append(source.isEmpty() ? QStringLiteral("(no file)") : source);

        // Progress is sent after item i, counted from zero, as base + span*i/n. Example: 5 photos
        // report 20, 24, 28, 32 and 36, and run sends 100 at the end.
        if (!isCancelled())
            report(base + span * double(i) / double(n));
    }
}

bool SvRecoveryExport::copyFile(const QString &source, const QString &target)
{
    QFile in(source);
    QFile out(target);
    // The target is opened with Truncate, because SvCreateFreeFile already left it empty.
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray chunk;
    // An empty read ends the loop both at end of file and on a read error. in.error() then tells
    // the two apart.
    while (!(chunk = in.read(kCopyChunk)).isEmpty()) {
        // A cancel between chunks returns false, and recoverMedia removes the partial file.
        if (out.write(chunk) != chunk.size() || isCancelled())
            return false;
    }
    return in.error() == QFileDevice::NoError && syncToDisk(out);
}
