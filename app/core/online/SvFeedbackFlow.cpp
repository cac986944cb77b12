/*
 * Keeps the feedback window's view state and calls changed_ after each change so the window
 * redraws from view_. submit either shows the Tip page with the check's text or switches to
 * Sending and starts the send. Dot updates extend the sending text while that page shows, and the
 * outcome shows either a success message with a close request or the Tip page with a retry button.
 */
#include "online/SvFeedbackFlow.h"

#include "platform/SvCommon.h"

SvFeedbackFlow::SvFeedbackFlow(std::function<void()> changed, Send send)
    : changed_(std::move(changed))
    , send_(std::move(send))
{
    if (!send_) {
        // The default send attaches no files.
        send_ = [](const QString &email, const QString &message, SvFeedbackDelegate *delegate) {
            SvFeedback::sharedInstance().feedBackWithEmail(email, message, {}, delegate);
        };
    }
}

// Unregistering here keeps the dot animation and a late feedback outcome from calling a destroyed
// flow.
SvFeedbackFlow::~SvFeedbackFlow()
{
    SvDotsDoing::removeDelegate(this);
    SvFeedback::sharedInstance().forgetDelegate(this);
}

void SvFeedbackFlow::notify()
{
    if (changed_)
        changed_();
}

void SvFeedbackFlow::submit(const QString &email, const QString &message)
{
    QString tip = SvFeedback::checkInput(email, message);
    if (!tip.isEmpty()) {
        view_.tip = tip;
        view_.page = QLatin1String(SvFeedbackView::kTip);
        notify();
        return;
    }
    view_.sendingText = SvTr("Sending");
    view_.page = QLatin1String(SvFeedbackView::kSending);
    view_.inputEnabled = false;
    notify();
    SvDotsDoing::addDelegate(this);
    send_(email, message, this);
}

void SvFeedbackFlow::dotsString(const QString &dots)
{
    // Dots that arrive after the page has left Sending are ignored.
    if (view_.page != QLatin1String(SvFeedbackView::kSending))
        return;
    view_.sendingText = SvTr("Sending") + dots;
    notify();
}

void SvFeedbackFlow::feedbackOver(int result)
{
    SvDotsDoing::removeDelegate(this);
    // Success only requests closing; failure re-enables the input for another try.
    if (result == 0) {
        view_.successMessage = SvTr(SvFeedback::kSent);
        view_.closeRequested = true;
    } else {
        view_.tip = SvTr(SvFeedback::kFailed);
        view_.page = QLatin1String(SvFeedbackView::kTip);
        view_.buttonTitle = SvTr(SvFeedback::kTryAgain);
        view_.inputEnabled = true;
    }
    notify();
}
