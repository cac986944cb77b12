#ifndef SV_FEEDBACK_FLOW_H
#define SV_FEEDBACK_FLOW_H

/* What the feedback window shows and does, without widgets: its page
 * ("Tip", "None", "Sending"), the tip text, the sending label with the
 * dots ticker, whether the input can be edited, and the outcome. The
 * window shows view() after each change and closes (showing
 * successMessage) when closeRequested becomes true. */

#include <QString>

#include <functional>

#include "SvExport.h"
#include "online/SvFeedback.h"
#include "platform/SvDotsDoing.h"

struct SV_API SvFeedbackView {
    static constexpr const char *kTip = "Tip";
    static constexpr const char *kNone = "None";
    static constexpr const char *kSending = "Sending";

    QString page = QLatin1String(kNone);
    QString tip;
    QString sendingText;
    QString buttonTitle; /* empty: the window's own title */
    bool inputEnabled = true;
    bool closeRequested = false;
    QString successMessage;
};

class SV_API SvFeedbackFlow : public SvFeedbackDelegate, private SvDotsReceiver {
public:
    /* Sends the input and answers the delegate's feedbackOver later; by
     * default through the shared SvFeedback. */
    using Send = std::function<void(const QString &email, const QString &message, SvFeedbackDelegate *delegate)>;

    explicit SvFeedbackFlow(std::function<void()> changed, Send send = {});
    ~SvFeedbackFlow() override;

    const SvFeedbackView &view() const { return view_; }

    /* The OK button: checks the input, then sends it as typed. */
    void submit(const QString &email, const QString &message);

    void feedbackOver(int result) override;

private:
    void dotsString(const QString &dots) override;
    void notify();

    SvFeedbackView view_;
    std::function<void()> changed_;
    Send send_;
};

#endif
