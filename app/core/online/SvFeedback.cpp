/*
 * Checks the feedback window's input and sends the feedback. feedBackWithEmail stores the delegate
 * and moves the work to a background thread. There, send uploads each file through uploadFile,
 * keeps the identifiers that came back, and posts the report with retries. The outcome then
 * returns to the main thread, which stores feedbackRes_ and tells the delegate. A file whose
 * upload fails is left out, and the report is still sent.
 */
#include "online/SvFeedback.h"

#include <QRegularExpression>
#include <QUrl>

#include "online/SvHttp.h"
#include "online/SvWebLog.h"
#include "platform/SvCommon.h"
#include "platform/SvConfig.h"
#include "platform/SvDebug.h"
#include "platform/SvDispatch.h"

namespace {

/* The identifier field of the report record was 128 bytes. */
constexpr qsizetype kMaxIdentifier = 127;

// Only space and tab count as blanks, plus CR and LF when lineEndsToo is set; with it unset, "
// a\n" gives "a\n". An all-blank text gives an empty one.
QString trimBlanks(const QString &text, bool lineEndsToo)
{
    auto isBlank = [lineEndsToo](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') ||
               (lineEndsToo && (c == QLatin1Char('\n') || c == QLatin1Char('\r')));
    };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        begin++;
    while (end > begin && isBlank(text[end - 1]))
        end--;
    return text.mid(begin, end - begin);
}

/* Date-formatter letters as the name's pattern "YYYYMMDDHHmmss" has them:
 * the week-based year and the day of the year. */
QString timeText(const QDateTime &now)
{
    int weekYear = 0;
    now.date().weekNumber(&weekYear);
    return QStringLiteral("%1%2%3%4")
        .arg(weekYear, 4, 10, QLatin1Char('0'))
        .arg(now.date().month(), 2, 10, QLatin1Char('0'))
        .arg(now.date().dayOfYear(), 2, 10, QLatin1Char('0'))
        .arg(now.toString(QStringLiteral("HHmmss")));
}

} // namespace

bool SvFeedback::isValidEmail(const QString &trimmedEmail)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\w)+(\\.\\w+)*@(\\w)+((\\.\\w+)+)$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(trimmedEmail).hasMatch();
}

// The empty check comes first, so an empty address reports kEmptyInput rather than kInvalidEmail.
QString SvFeedback::checkInput(const QString &email, const QString &message)
{
    QString address = trimBlanks(email, false);
    if (address.isEmpty() || trimBlanks(message, true).isEmpty())
        return SvTr(kEmptyInput);
    if (!isValidEmail(address))
        return SvTr(kInvalidEmail);
    return {};
}

SvFeedback &SvFeedback::sharedInstance()
{
    // Because the instance is never deleted, the background send that captures this never outlives
    // it.
    static SvFeedback *instance = new SvFeedback; /* lives for the process */
    return *instance;
}

void SvFeedback::feedBackWithEmail(const QString &email, const QString &message, const QStringList &files,
                                   SvFeedbackDelegate *delegate)
{
    // A second call before the first finishes redirects the first outcome to the new delegate,
    // since feedbackOver reads delegate_ only when it runs.
    delegate_ = delegate;
    SvDispatch::background([this, email, message, files] { send(email, message, files); });
}

void SvFeedback::forgetDelegate(SvFeedbackDelegate *delegate)
{
    if (delegate_ == delegate)
        delegate_ = nullptr;
}

// The file's MD5 keeps names of different files sent in the same second apart.
QString SvFeedback::uploadName(const QString &path, const QDateTime &now)
{
    return QStringLiteral("%1_PhoneSalvageForMac_%2_%3")
        .arg(timeText(now), SvConfig::config(QStringLiteral("Site")).toString(), SvCommon::md5FromFile(path));
}

QString SvFeedback::uploadFile(const QString &path)
{
    QUrl url = SvConfig::config(QStringLiteral("Url_FeedbackUpload")).toUrl();
    if (url.isEmpty()) {
        SV_LOG(QStringLiteral("feedback file %1 (no address: not uploaded)").arg(path));
        return {};
    }
    SvHttpResult result = SvHttp::postFile(url, path, uploadName(path, QDateTime::currentDateTime()));
    // A reply counts only if accepted, at most 127 characters and all printable ASCII without
    // spaces: "abc 12" fails on its 0x20, and an empty body fails since one character is needed.
    QString identifier = QString::fromUtf8(result.body).trimmed();
    static const QRegularExpression printable(QStringLiteral("^[\\x21-\\x7e]+$"));
    if (!result.accepted() || identifier.size() > kMaxIdentifier || !printable.match(identifier).hasMatch()) {
        SV_LOG(QStringLiteral("feedback file %1 not uploaded (%2)").arg(path).arg(result.logCode()));
        return {};
    }
    return identifier;
}

/* On a background thread. */
void SvFeedback::send(const QString &email, const QString &message, const QStringList &files)
{
    QStringList identifiers;
    for (const QString &path : files) {
        QString identifier = uploadFile(path);
        if (!identifier.isEmpty())
            identifiers.append(identifier);
    }
    int result = SvWebLog::kNotConfigured;
    // Retries only on codes other than 0 (sent) and kNotConfigured.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        result = SvWebLog::AddReportLog(kReportKind, email, message, identifiers.join(QLatin1Char(',')));
        /* Without an address no attempt can succeed. */
        if (result == 0 || result == SvWebLog::kNotConfigured)
            break;
    }
    SV_LOG(QStringLiteral("-----------feedBack---------(res = %1)").arg(result));
    SvDispatch::mainAsync([this, result] {
        // Any nonzero log code becomes 1, the delegate's "failed".
        feedbackRes_ = result == 0 ? 0 : 1;
        feedbackOver();
    });
}

void SvFeedback::feedbackOver()
{
    if (delegate_)
        delegate_->feedbackOver(feedbackRes_);
}
