#ifndef SV_RECOVERYEXPORT_H
#define SV_RECOVERYEXPORT_H

/* The export of recovered data: writes the selected items of each
 * category into a new folder. Four text files (contacts, call history,
 * text messages, WhatsApp messages), then one copy per media item: a file
 * found among deleted data is copied from this computer (localPath), an
 * existing one is pulled from the phone (devicePath).
 *
 * Usage (the screen and the command line alike):
 *
 *   SvExportSelection selection;          // the selected items per category
 *   selection.include(SvResultContact);   // category shown, maybe nothing ticked
 *   selection.add(SvResultPhoto, item);   // ...
 *   QString folder = SvMakeExportFolder(parent);
 *   SvRecoveryExport exporter(selection);
 *   exporter.setProgressCallback(...);    // called on the worker thread
 *   exporter.setPull(SvRecoveryExport::pullFrom(SvHandset::currentDevice()));
 *   SvExportResult result = exporter.run(folder);   // on a background thread
 *   ... exporter.cancel() from any thread ...
 *   show result.message()
 *
 * Nothing already in the folder is replaced: two items with one name are
 * both kept, the second as "name (2).ext". Every file that could not be
 * saved is listed in the result. */

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "SvExport.h"
#include "results/SvDataItem.h"
#include "results/SvMediaItem.h"

class SvAndDevice;

/* The items to export per category, in selection order. An unset list is
 * a category the scan delivered nothing for (no usage event is raised);
 * a set, empty list one where nothing was ticked. */
struct SV_API SvExportSelection {
    template <class T>
    using Items = std::optional<QList<std::shared_ptr<T>>>;

    Items<ContactInfo> contacts;
    Items<CallHistoryInfo> calls;
    Items<MessagesInfo> messages;
    Items<MessagesInfo> whatsApp;
    Items<SvMediaInfo> whatsAppAttachments;
    Items<PhotoInfo> photos;
    Items<VideoInfo> videos;
    Items<AudioInfo> audio;
    Items<DocumentInfo> documents;

    /* Marks the category of a result type (SvResultType) as present. */
    void include(unsigned resultType);
    /* Appends an item under the category of its result type (and marks it
     * present). False, and nothing added, for code 0, an unknown code or an
     * item of another class. */
    bool add(unsigned resultType, const SvDataItemPtr &item);

    /* True when a selected photo, video or audio file still exists on the
     * phone: the export then needs the phone that was scanned. */
    bool hasExistedData() const;
};

struct SV_API SvExportResult {
    QString folder;
    bool cancelled = false;
    /* Text and media files written. */
    int savedFiles = 0;
    /* What could not be saved: the source path of a media item (local or
     * on the phone), or the name of a text file. */
    QStringList failed;

    /* The translated closing message: success, or how many files could
     * not be saved. */
    QString message() const;
};

class SV_API SvRecoveryExport {
public:
    /* Percent 0 to 100, called on the thread that runs the export. */
    using ProgressCallback = std::function<void(double percent)>;
    /* Brings the phone's file devicePath to localPath (which exists, empty,
     * and may be replaced). True once the whole file is there. stop() turns
     * true when the user cancels; the pull may then give up. */
    using PullFunction =
        std::function<bool(const QString &devicePath, const QString &localPath, const std::function<bool()> &stop)>;

    explicit SvRecoveryExport(SvExportSelection selection);

    void setProgressCallback(ProgressCallback callback) { progress_ = std::move(callback); }
    /* Without one every pull fails (and is counted). */
    void setPull(PullFunction pull) { pull_ = std::move(pull); }
    /* Pulls through a device object of the session bridge; pulls fail when
     * it is null. */
    static PullFunction pullFrom(std::shared_ptr<SvAndDevice> device);

    /* Writes everything into folder (an existing, new folder: see
     * SvMakeExportFolder). Blocking; run it off the main thread. One run
     * per object. Without a folder nothing is written and the result's
     * failed list holds the folder path. */
    SvExportResult run(const QString &folder);

    /* From any thread: the export stops at its next check (after a record,
     * an item, or within a file being copied or pulled). What was written
     * before stays. */
    void cancel() { cancelled_.store(true); }
    bool isCancelled() const { return cancelled_.load(); }

private:
    void report(double percent);
    void writeText(const QString &fileName, const QByteArray &text);
    template <class T>
    void recoverMedia(const SvExportSelection::Items<T> &items, int usageEvent, double base, double span);
    bool copyFile(const QString &source, const QString &target);

    void recoverContactsInFolder();
    void recoverCallHistoryInFolder();
    void recoverMessagesInFolder();
    void recoverWhatsAppInFolder();
    void recoverConversations(const SvExportSelection::Items<MessagesInfo> &items, int usageEvent,
                              const char *fileName);
    void recoverWhatsappAttachmentsInFolder();
    void recoverGalleryInFolder();
    void recoverVideosInFolder();
    void recoverAudiosInFolder();
    void recoverDocumentsInFolder();

    SvExportSelection selection_;
    ProgressCallback progress_;
    PullFunction pull_;
    std::atomic<bool> cancelled_{false};
    QString folder_;
    SvExportResult result_;
};

#endif
