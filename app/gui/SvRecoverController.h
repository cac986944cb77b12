#ifndef SV_RECOVERCONTROLLER_H
#define SV_RECOVERCONTROLLER_H

/* "Recover" on the results screen, around the export of the core:
 *
 *   1. when a selected photo, video or audio file still exists on the
 *      phone, the phone that was scanned must still be attached: without
 *      a phone an error, with another phone (or the same one attached
 *      anew) the question whether to scan again;
 *   2. the user chooses the parent folder; a new export folder is made in it;
 *   3. the export runs on the background queue behind the modal progress
 *      window, whose "Cancel" stops it at its next check (every file
 *      written so far stays whole);
 *   4. the closing message tells how many files could not be saved and
 *      offers to open the folder in the desktop's file manager.
 *
 * Everything here runs on the main thread, which never waits for the
 * export. The sources are replaceable so that tests answer them. */

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "export/SvRecoveryExport.h"
#include "results/SvDataItem.h"
#include "windows/RecoverProgressWindowController.h"

class QWidget;

/* The phone attached now, as the export sees it. */
struct SvRecoverPhone {
    /* Tells one connection of a phone from another (a phone attached anew
     * is another); null when no phone is attached. */
    std::shared_ptr<const void> identity;
    /* Pulls files of existing media from that phone. */
    SvRecoveryExport::PullFunction pull;

    /* The session bridge's current phone. */
    static SvRecoverPhone current();
};

struct SvRecoverSources {
    /* The result types the scan delivered items for. */
    std::function<std::vector<unsigned>()> categories;
    /* The selected items of a result type, in selection order. */
    std::function<std::vector<SvDataItemPtr>(unsigned resultType)> selectedItemsOf;
    std::function<SvRecoverPhone()> attachedPhone = &SvRecoverPhone::current;
    /* The parent folder for the export; empty when the user gave none. */
    std::function<QString(QWidget *parent)> chooseFolder;
};

class SvRecoverController : public QObject, private RecoverProgressWindowDelegate {
    Q_OBJECT
public:
    /* `window`: the parent of the dialogs. */
    SvRecoverController(QWidget *window, SvRecoverSources sources);
    /* An export still running is cancelled; it ends on its own. */
    ~SvRecoverController() override;

    SvRecoverSources &sources() { return sources_; }

    /* The phone a scan begins with; the export of existing media needs it. */
    void scanBegan();

    /* The whole export (the "Recover" button). */
    void btnRcoverClicked();
    bool isRecovering() const { return exporter_ != nullptr; }
    RecoverProgressWindowController *progressWindow() const { return progress_; }

    /* The folder dialog of the desktop, starting at the last folder chosen. */
    static QString chooseFolderWithDialog(QWidget *parent);

Q_SIGNALS:
    /* The user wants to scan again (answer to the other-phone question). */
    void rescanRequested();
    /* The export has ended and its closing message was answered. */
    void recoverEnded(const SvExportResult &result);

private:
    void recoverCancelled() override;
    bool deviceCheck(const SvExportSelection &selection, const SvRecoverPhone &phone);
    SvExportSelection selection() const;
    void recoverEnd(const SvExportResult &result);

    QPointer<QWidget> window_;
    SvRecoverSources sources_;
    std::shared_ptr<const void> scannedPhone_;
    QPointer<RecoverProgressWindowController> progress_;
    std::shared_ptr<SvRecoveryExport> exporter_;
};

#endif
