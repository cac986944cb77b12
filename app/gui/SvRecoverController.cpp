/*
 * Drives Recover: it builds an export selection from the sources, checks that the scanned phone is
 * still the one attached, and asks for a parent folder. It then runs an SvRecoveryExport on the
 * background queue while the progress window is open. Progress and the result come back through
 * mainAsync and reach the controller only through a QPointer, so a controller that is gone
 * receives nothing. scanBegan must run at each scan's start, because scannedPhone_ is the identity
 * compared later.
 */
#include "SvRecoverController.h"

#include <QDir>
#include <QFileDialog>
#include <QUrl>
#include <QWidget>

#include "SvMessageBox.h"
#include "SvUrlOpener.h"
#include "device/SvHandset.h"
#include "export/SvExportNames.h"
#include "platform/SvCommon.h"
#include "platform/SvDispatch.h"

namespace {

/* Flags of the open question, so that the shell closes a box that a
 * change of connection has answered (see MainWindowController). */
constexpr int kFlagNoPhone = 0;
constexpr int kFlagOtherPhone = 1;

/* The buttons of the closing message. */
constexpr int kAnswerOpen = 2;

QString &lastParentFolder()
{
    // Shared by every controller; empty means the dialog starts at the home folder.
    static QString folder;
    return folder;
}

} // namespace

SvRecoverPhone SvRecoverPhone::current()
{
    std::shared_ptr<SvAndDevice> device = SvHandset::currentDevice();
    // The pull function is bound to the same device as the identity.
    return {device, SvRecoveryExport::pullFrom(device)};
}

SvRecoverController::SvRecoverController(QWidget *window, SvRecoverSources sources)
    : QObject(window)
    , window_(window)
    , sources_(std::move(sources))
{
    // Supplies a default chooser, so btnRcoverClicked can always call chooseFolder.
    if (!sources_.chooseFolder)
        sources_.chooseFolder = &SvRecoverController::chooseFolderWithDialog;
}

SvRecoverController::~SvRecoverController()
{
    // The background task holds its own reference, so the export object lives until run returns.
    if (exporter_)
        exporter_->cancel();
}

void SvRecoverController::scanBegan()
{
    // Without an attachedPhone source this stays null, so a later check of existing data fails as
    // no phone or another phone.
    scannedPhone_ = sources_.attachedPhone ? sources_.attachedPhone().identity : nullptr;
}

QString SvRecoverController::chooseFolderWithDialog(QWidget *parent)
{
    const QString start = lastParentFolder().isEmpty() ? QDir::homePath() : lastParentFolder();
    const QString folder = QFileDialog::getExistingDirectory(parent, SvTr("Choose where to save the recovered files"),
                                                             start, QFileDialog::ShowDirsOnly);
    // A cancelled dialog gives an empty string and keeps the remembered folder.
    if (!folder.isEmpty())
        lastParentFolder() = folder;
    return folder;
}

SvExportSelection SvRecoverController::selection() const
{
    SvExportSelection selection;
    // Both sources are needed; without either, the selection is empty.
    if (!sources_.categories || !sources_.selectedItemsOf)
        return selection;
    for (unsigned resultType : sources_.categories()) {
        // A type is included even when none of its items are selected.
        selection.include(resultType);
        for (const SvDataItemPtr &item : sources_.selectedItemsOf(resultType))
            selection.add(resultType, item);
    }
    return selection;
}

bool SvRecoverController::deviceCheck(const SvExportSelection &selection, const SvRecoverPhone &phone)
{
    // A selection without existing data needs no phone at all.
    if (!selection.hasExistedData())
        return true;
    if (!phone.identity) {
        // The flag tags this box so the shell can close it through stopModalWithFlag; it is reset
        // once the box returns.
        SvMessageBox::setFlag(kFlagNoPhone);
        SvMessageBox::errorMessage(SvTr("You have to connect your device and rescan to recover existed data."), true);
        SvMessageBox::resetFlag();
        return false;
    }
    if (phone.identity != scannedPhone_) {
        /* The results screen, and this with it, may go while a box is open. */
        QPointer<SvRecoverController> self(this);
        SvMessageBox::setFlag(kFlagOtherPhone);
        const int answer = SvMessageBox::questionMessage(
            SvTr("For you have disconnected your device, you have to rescan to recover existed data. Would you "
                 "like to restart the scan?"),
            3);
        SvMessageBox::resetFlag();
        // In set 3, answer 1 is "Yes". The signal is skipped if the controller went away while the
        // box was open.
        if (answer == 1 && self)
            Q_EMIT rescanRequested();
        return false;
    }
    return true;
}

void SvRecoverController::btnRcoverClicked()
{
    if (exporter_)
        return; /* one export at a time */
    SvExportSelection selection = this->selection();
    SvRecoverPhone phone = sources_.attachedPhone ? sources_.attachedPhone() : SvRecoverPhone();
    if (!deviceCheck(selection, phone))
        return;

    /* The results screen, and this with it, may go while the dialog is open. */
    QPointer<SvRecoverController> self(this);
    const QString parent = sources_.chooseFolder(window_);
    // Stops if the controller is gone or the user chose no folder.
    if (!self || parent.isEmpty())
        return;
    const QString folder = SvMakeExportFolder(parent);
    if (folder.isEmpty()) {
        SvMessageBox::errorMessage(SvTr("No permission to access the folder!"), true);
        return;
    }

    // The progress window is made once and reused, refreshed for the language and reset before
    // each export.
    if (!progress_) {
        progress_ = new RecoverProgressWindowController(window_);
        progress_->setDelegate(this);
    }
    progress_->languageChanged();
    progress_->resetView();

    auto exporter = std::make_shared<SvRecoveryExport>(std::move(selection));
    /* Files of another phone must never pass for this scan's. */
    if (phone.identity && phone.identity == scannedPhone_)
        exporter->setPull(phone.pull);
    // The callback runs on the export's thread, so each update is posted to the main thread and
    // dropped once the controller is gone.
    exporter->setProgressCallback([self](double percent) {
        SvDispatch::mainAsync([self, percent] {
            if (self && self->progress_)
                self->progress_->updateProgress(percent);
        });
    });
    exporter_ = exporter;
    progress_->open();
    // The export is captured by value, which keeps it alive even after exporter_ is reset or this
    // controller is destroyed.
    SvDispatch::background([exporter, folder, self] {
        const SvExportResult result = exporter->run(folder);
        SvDispatch::mainAsync([self, result] {
            if (self)
                self->recoverEnd(result);
        });
    });
}

void SvRecoverController::recoverCancelled()
{
    if (exporter_)
        exporter_->cancel();
}

void SvRecoverController::recoverEnd(const SvExportResult &result)
{
    // Reset first, so isRecovering is false and a new Recover is accepted while the closing box is
    // open.
    exporter_.reset();
    if (progress_)
        progress_->finish();
    QPointer<SvRecoverController> self(this);
    const int answer = SvMessageBox::initDialogWithIcon(SvMessageBox::iconOfKind(SvDialogQuestion), result.message(),
                                                        {QStringLiteral("Ok"), QStringLiteral("Open")}, 0);
    // kAnswerOpen is the second button, "Open"; "Ok" or closing the box opens nothing.
    if (answer == kAnswerOpen)
        SvUrlOpener::open(QUrl::fromLocalFile(result.folder));
    if (self)
        Q_EMIT recoverEnded(result);
}
