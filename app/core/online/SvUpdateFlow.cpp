/*
 * Models the update window without widgets: the window's calls (open, press, mayClose,
 * windowClosed) and the updater's delegate callbacks all edit the one view_ record, then call
 * changed_ so the window redraws from view(). The updater is reached only through the actions_
 * functions, which by default forward to the shared SvUpdate with this flow as delegate. state
 * moves from Checking to Updating to Downloaded, or to Closed. ready marks a finished image, which
 * windowClosed reports to the caller.
 */
#include "online/SvUpdateFlow.h"

#include "platform/SvCommon.h"
#include "platform/SvDebug.h"
#include "platform/SvUserDefaults.h"

// Each function looks up SvUpdate::sharedInstance() only when it is called, not when the set is
// built.
SvUpdateActions SvUpdateActions::shared()
{
    return {[](SvUpdateDelegate *delegate) { SvUpdate::sharedInstance().checkUpdateWithDelegate(delegate); },
            [](SvUpdateDelegate *delegate) { SvUpdate::sharedInstance().startUpdateWithDelegate(delegate); },
            [] { SvUpdate::sharedInstance().stopUpdate(); },
            [](SvUpdateDelegate *delegate) { SvUpdate::sharedInstance().forgetDelegate(delegate); }};
}

SvUpdateFlow::SvUpdateFlow(std::function<void()> changed, SvUpdateActions actions)
    : changed_(std::move(changed))
    , actions_(std::move(actions))
{
}

SvUpdateFlow::~SvUpdateFlow()
{
    // Asks the updater to drop this flow as its delegate; skipped when no forget action was given.
    if (actions_.forget)
        actions_.forget(this);
}

void SvUpdateFlow::show(const QString &page)
{
    // Every page change passes through show(), so a page shown after close() reopens the window.
    view_.page = page;
    view_.closeRequested = false; /* a page shown is a window open */
    if (changed_)
        changed_();
}

void SvUpdateFlow::open(const QString &page)
{
    // The state is set before show() so the redraw already sees Checking; the answer arrives later
    // through needUpdateToVersion or downloadError.
    if (page == QLatin1String(SvUpdateView::kChecking)) {
        view_.state = SvUpdateView::Checking;
        show(page);
        if (actions_.check)
            actions_.check(this);
        return;
    }
    // Once the image is complete, reopening Updating keeps the Downloaded state and its completion
    // texts. Otherwise the speed restarts at sizeToString(0) + "/S", which is "0 B/S".
    if (page == QLatin1String(SvUpdateView::kUpdating) && view_.state != SvUpdateView::Downloaded) {
        view_.state = SvUpdateView::Updating;
        view_.speedText = SvCommon::sizeToString(0) + QStringLiteral("/S");
    }
    show(page);
}

void SvUpdateFlow::startImageDownload()
{
    // Clears the last failure and progress so a retry starts from an empty page.
    view_.failure.clear();
    view_.failureCode = 0;
    view_.percent = 0;
    view_.actionEnabled = false;
    view_.actionDone = false;
    if (actions_.startDownload)
        actions_.startDownload(this);
    open(QLatin1String(SvUpdateView::kUpdating));
}

void SvUpdateFlow::close()
{
    view_.state = SvUpdateView::Closed;
    view_.closeRequested = true;
    if (changed_)
        changed_();
}

void SvUpdateFlow::press(Button button)
{
    // A copy, because show() replaces view_.page while a branch runs.
    const QString page = view_.page;
    if (page == QLatin1String(SvUpdateView::kNoUpdate)) {
        close();
    } else if (page == QLatin1String(SvUpdateView::kHaveUpdate)) {
        if (button == Button::UpdateNow) {
            startImageDownload();
        } else {
            // Remembers the declined version under kIgnoredUpdateVersion before closing.
            SvUserDefaults::setValue(SvUserDefaults::kIgnoredUpdateVersion, view_.version);
            close();
        }
    } else if (page == QLatin1String(SvUpdateView::kUpdating)) {
        // The action button closes once the image is ready; before that it asks for confirmation
        // on the Stop page.
        if (view_.ready)
            close();
        else
            show(QLatin1String(SvUpdateView::kStop));
    } else if (page == QLatin1String(SvUpdateView::kStop)) {
        if (button == Button::Yes) {
            stopDownload();
            close();
        } else {
            show(QLatin1String(SvUpdateView::kUpdating));
        }
    } else if (page == QLatin1String(SvUpdateView::kFailure)) {
        // TryAgain repeats whatever failed: with no offered version that was the check, otherwise
        // the download. Any other button closes.
        if (button != Button::TryAgain)
            close();
        else if (view_.version.isEmpty())
            open(QLatin1String(SvUpdateView::kChecking)); /* the check itself failed */
        else
            startImageDownload();
    }
}

bool SvUpdateFlow::mayClose()
{
    // Only an active download refuses; Checking, Downloaded and Closed all let the window close.
    if (view_.state != SvUpdateView::Updating)
        return true;
    show(QLatin1String(SvUpdateView::kStop));
    return false;
}

void SvUpdateFlow::stopDownload()
{
    if (actions_.stopDownload)
        actions_.stopDownload();
}

bool SvUpdateFlow::windowClosed()
{
    stopDownload();
    // Reset so the next opening starts from Checking.
    view_.state = SvUpdateView::Checking;
    return view_.ready;
}

void SvUpdateFlow::needUpdateToVersion(const QString &version, const QList<SvStyledRun> &info)
{
    if (version.isEmpty()) {
        show(QLatin1String(SvUpdateView::kNoUpdate));
        return;
    }
    // An offer that arrives during a download is ignored, so the version and page of that download
    // stay.
    if (view_.state == SvUpdateView::Updating)
        return;
    view_.version = version;
    view_.notes = info;
    show(QLatin1String(SvUpdateView::kHaveUpdate));
}

void SvUpdateFlow::downloadProgress(double percent, const QString &speed, const QString &downloaded,
                                    const QString &total)
{
    view_.percent = percent;
    view_.speedText = speed;
    view_.sizeText = QStringLiteral("%1 / %2").arg(downloaded, total);
    // One decimal, for example 12.345 becomes "12.3 %".
    view_.percentText = QString::asprintf("%.1f %%", percent);
    if (changed_)
        changed_();
}

void SvUpdateFlow::downloadCompleted()
{
    view_.state = SvUpdateView::Downloaded;
    view_.percent = 100;
    view_.percentText = QStringLiteral("100 %");
    view_.actionEnabled = true;
    view_.actionTitle = SvTr("Update Completed");
    view_.actionDone = true;
    view_.statusText = SvTr("Completed!");
    view_.ready = true;
    show(QLatin1String(SvUpdateView::kUpdating));
}

void SvUpdateFlow::downloadError(const DownloadError &error)
{
    SV_LOG(QStringLiteral("code=(%1), error=(%2)").arg(error.code).arg(error.message));
    // The error is logged even after the window has closed, but the view is then left unchanged.
    if (view_.state == SvUpdateView::Closed)
        return;
    view_.failure = error.message;
    view_.failureCode = error.code;
    /* No size: nothing to offer. Every other failure, the refused image
     * included, is shown as a failure that can be tried again. */
    show(QLatin1String(error.code == DownloadError::NoFileSize ? SvUpdateView::kNoUpdate : SvUpdateView::kFailure));
}
