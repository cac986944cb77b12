#ifndef SV_FEEDBACK_H
#define SV_FEEDBACK_H

/* Sends the user's feedback: each attached file is uploaded by HTTPS
 * (multipart) to "Url_FeedbackUpload", which answers an identifier; then
 * the report (address, message, identifiers) goes to the log service,
 * tried up to five times. The sending runs on a background thread; the
 * outcome reaches the delegate on the main thread. The checks and texts of
 * the feedback window are here too, so the window only shows them. */

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "SvExport.h"

class SV_API SvFeedbackDelegate {
public:
    virtual ~SvFeedbackDelegate() = default;
    /* 0 sent, 1 failed. */
    virtual void feedbackOver(int) {}
};

class SV_API SvFeedback {
public:
    static constexpr int kReportKind = 151;
    static constexpr int kAttempts = 5;

    /* The input check of the window's OK button: the text to show on the
     * "Tip" page, or an empty text when the input may be sent. */
    static QString checkInput(const QString &email, const QString &message);
    static bool isValidEmail(const QString &trimmedEmail);

    /* English keys of the window's outcome texts. */
    static constexpr const char *kEmptyInput = "The email or contents can not be empty!";
    static constexpr const char *kInvalidEmail = "The email you entered is invalid!";
    static constexpr const char *kSent =
        "Your feedback has been sent successfully.\nWe will respond to you as soon as possible.Thanks a lot!";
    static constexpr const char *kFailed = "Send failed, please try again.";
    static constexpr const char *kTryAgain = "Try again";

    static SvFeedback &sharedInstance();

    /* Sends on a background thread; the delegate's feedbackOver follows on
     * the main thread. Call from the main thread. */
    void feedBackWithEmail(const QString &email, const QString &message, const QStringList &files,
                           SvFeedbackDelegate *delegate);
    /* A delegate about to go away (main thread). */
    void forgetDelegate(SvFeedbackDelegate *delegate);
    int feedbackRes() const { return feedbackRes_; }

    /* "<time>_PhoneSalvageForMac_<site>_<md5>" for a file. */
    static QString uploadName(const QString &path, const QDateTime &now);
    /* Uploads one file; its identifier, or an empty text. Blocking. */
    static QString uploadFile(const QString &path);

private:
    SvFeedback() = default;
    void send(const QString &email, const QString &message, const QStringList &files);
    void feedbackOver();

    int feedbackRes_ = 0;
    SvFeedbackDelegate *delegate_ = nullptr;
};

#endif
