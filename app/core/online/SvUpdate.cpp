/*
 * Runs the update check and the update download through DownloadManager sessions, with the single
 * shared SvUpdate as their delegate. Each callback finds its step by comparing the session with
 * the four stored session pointers. The check fetches the version file and, when it is newer, the
 * release notes for the user's language, then tells the delegate. The download fetches the image,
 * then its signature, then verifies the image. A verified image is reported as completed; a failed
 * one is deleted and reported as a kNotVerified error. exitAndUpdate acts only on an image whose
 * signature signatureArrived stored. Static helpers build the addresses, parse the notes and style
 * the description.
 */
#include "online/SvUpdate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>

#include "online/DownloadManager.h"
#include "platform/SvCommon.h"
#include "platform/SvConfig.h"
#include "platform/SvDebug.h"

namespace {

const QString kBlack = QStringLiteral("#000000");
const QString kGrey = QStringLiteral("#666666");
const char kFallbackImageName[] = "phone-salvage-update.tar.gz";

// Trailing slashes are dropped because kServerFolder starts with one, so a host ending in "/"
// still gives a single slash. An empty host gives an empty URL.
QUrl underUpdateHost(const QString &fileName)
{
    QString host = SvConfig::config(QStringLiteral("Url_UpdateHost")).toUrl().toString();
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    if (host.isEmpty())
        return {};
    return QUrl(host + QLatin1String(SvUpdate::kServerFolder) + fileName);
}

} // namespace

SvUpdate &SvUpdate::sharedInstance()
{
    // Never deleted, so no destructor runs for it at exit.
    static SvUpdate *instance = new SvUpdate; /* lives for the process */
    return *instance;
}

QUrl SvUpdate::versionUrl()
{
    return underUpdateHost(QStringLiteral("Version.txt"));
}

QString SvUpdate::notesLanguage(int languageId)
{
    // Any language not listed, including unknown ids, falls back to "en".
    switch (languageId) {
    case SvLanguageGerman:
        return QStringLiteral("de");
    case SvLanguageSpanish:
        return QStringLiteral("es");
    case SvLanguageFrench:
        return QStringLiteral("fr");
    case SvLanguageJapanese:
        return QStringLiteral("jp");
    case SvLanguagePortuguese:
        return QStringLiteral("pt");
    case SvLanguageRussian:
        return QStringLiteral("ru");
    default:
        return QStringLiteral("en");
    }
}

QUrl SvUpdate::releaseNotesUrl(int languageId)
{
    // For German this asks for "UpdateInfo_de.txt" under the server folder.
    return underUpdateHost(QStringLiteral("UpdateInfo_") + notesLanguage(languageId) + QStringLiteral(".txt"));
}

QUrl SvUpdate::imageUrl()
{
    return SvConfig::config(QStringLiteral("Url_Dmg_Update")).toUrl();
}

QUrl SvUpdate::signatureUrl()
{
    QUrl url = imageUrl();
    if (url.isEmpty())
        return {};
    // The suffix goes onto the encoded path, so a query survives; "/a/img.tar.gz?x=1" becomes
    // "/a/img.tar.gz.minisig?x=1". StrictMode keeps existing escapes from being encoded twice.
    url.setPath(url.path(QUrl::FullyEncoded) + QStringLiteral(".minisig"), QUrl::StrictMode);
    return url;
}

QString SvUpdate::imageLocalPath()
{
    /* The decoded name may hold "/" or be ".." when the address is odd:
     * only a plain file name inside the temporary folder is used. */
    QString encoded = imageUrl().path(QUrl::FullyEncoded);
    // Example: an encoded path ending "a%2F.." decodes to "a/..", whose file name is "..", so the
    // fallback name is used.
    QString name = QFileInfo(QUrl::fromPercentEncoding(encoded.toUtf8())).fileName();
    if (name.isEmpty() || name == QLatin1String("..") || name == QLatin1String("."))
        name = QLatin1String(kFallbackImageName);
    return SvCommon::location(11) + QLatin1Char('/') + name;
}

QList<SvReleaseNotes> SvUpdate::parseReleaseNotes(const QString &text, const QString &current)
{
    static const QRegularExpression versionLine(QStringLiteral("^<([0-9]+\\.){3}[0-9]+>$"));
    QList<SvReleaseNotes> result;
    /* Lines end in "\r\n"; a bare "\n" is taken as well. */
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (versionLine.match(line).hasMatch()) {
            QString version = line.mid(1, line.size() - 2);
            if (SvCommon::compareVersion(version, current) <= 0)
                break;
            result.append({version, {}});
            continue;
        }
        line = line.trimmed();
        // Note lines before the first version header have no version to attach to and are dropped.
        if (!line.isEmpty() && !result.isEmpty())
            result.last().notes.append(line);
    }
    // The sort is stable, so equal versions keep their order in the file.
    std::stable_sort(result.begin(), result.end(), [](const SvReleaseNotes &a, const SvReleaseNotes &b) {
        return SvCommon::compareVersion(a.version, b.version) > 0;
    });
    return result;
}

QList<SvStyledRun> SvUpdate::description(const QList<SvReleaseNotes> &notes)
{
    // A headline in 18 pt, then per version its number in 16 pt, its notes numbered from 1 in grey
    // at 14 pt, and a blank line.
    QList<SvStyledRun> runs{{SvTr("Good news! A new version is available now!") + QLatin1Char('\n'), 18, kBlack}};
    for (const SvReleaseNotes &version : notes) {
        runs.append({version.version + QLatin1Char('\n'), 16, kBlack});
        for (int i = 0; i < version.notes.size(); ++i)
            runs.append({QStringLiteral("%1. %2\n").arg(i + 1).arg(version.notes[i]), 14, kGrey});
        runs.append({QStringLiteral("\n"), 14, kGrey});
    }
    return runs;
}

QString SvUpdate::descriptionHtml(const QList<SvStyledRun> &runs)
{
    QString html = QStringLiteral("<div style=\"white-space:pre-wrap\">");
    for (const SvStyledRun &run : runs) {
        // Escaping comes before the line breaks are turned into tags, so the inserted tags are not
        // escaped themselves.
        QString text = run.text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
        html += QStringLiteral("<span style=\"font-size:%1pt; color:%2\">%3</span>")
                    .arg(run.pointSize)
                    .arg(run.color, text);
    }
    return html + QStringLiteral("</div>");
}

SvMinisign::Result SvUpdate::verifyImage(const QString &path, const QByteArray &signature)
{
    return SvMinisign::verifyFile(path, signature, SvConfig::config(QStringLiteral("UpdatePublicKey")).toString());
}

void SvUpdate::checkUpdateWithDelegate(SvUpdateDelegate *delegate)
{
    delegate_ = delegate;
    // No local path is given, so the answer stays in memory and is read from session->data() when
    // it completes.
    dsVersion_ = DownloadManager::sharedInstance().startDownload(versionUrl().toString(QUrl::FullyEncoded), {}, this);
}

void SvUpdate::startUpdateWithDelegate(SvUpdateDelegate *delegate)
{
    delegate_ = delegate;
    dmgLocalPath_ = imageLocalPath();
    // Any signature verified for an earlier image is dropped, so exitAndUpdate refuses until this
    // image is verified.
    verifiedSignature_.clear();
    dsSignature_.reset();
    dsDmg_ = DownloadManager::sharedInstance().startDownload(imageUrl().toString(QUrl::FullyEncoded),
                                                             dmgLocalPath_, this);
}

void SvUpdate::stopUpdate()
{
    if (dsDmg_)
        dsDmg_->stopDownload(true);
    /* A stop while the signature comes ends the update too. */
    if (dsSignature_) {
        dsSignature_->stopDownload(true);
        dsSignature_.reset();
    }
}

void SvUpdate::forgetDelegate(SvUpdateDelegate *delegate)
{
    // Only the current delegate is cleared, so a closing window does not detach one that took over
    // later.
    if (delegate_ == delegate)
        delegate_ = nullptr;
}

void SvUpdate::downloadProgress(const std::shared_ptr<DownloadSession> &session)
{
    if (session != dsDmg_ || !delegate_)
        return;
    // A negative file size (size unknown) counts as 0, which gives 0 percent. Otherwise 5 MB of 20
    // MB gives 25.
    double total = double(std::max<int64_t>(session->fileSize(), 0));
    double done = double(session->downloadedSize());
    double percent = total > 0 ? done / total * 100.0 : 0.0;
    delegate_->downloadProgress(percent, SvCommon::sizeToString(uint64_t(session->speed())) + QStringLiteral("/S"),
                                SvCommon::sizeToString(uint64_t(done)), SvCommon::sizeToString(uint64_t(total)));
}

void SvUpdate::downloadCompleted(const std::shared_ptr<DownloadSession> &session)
{
    if (session == dsVersion_)
        versionArrived(session->data());
    else if (session == dsVersionInfo_)
        notesArrived(session->data());
    else if (session == dsDmg_)
        dsSignature_ = DownloadManager::sharedInstance().startDownload(signatureUrl().toString(QUrl::FullyEncoded),
                                                                       {}, this);
    else if (session == dsSignature_)
        signatureArrived(session->data());
}

void SvUpdate::downloadError(const std::shared_ptr<DownloadSession> &session)
{
    // A missing signature is handled like a failed check, and the image is deleted.
    if (session == dsSignature_) {
        dsSignature_.reset();
        refuseImage(QStringLiteral("no signature (%1)").arg(session->error()->message));
        return;
    }
    // Sessions no longer stored (stale or stopped ones) are ignored.
    if (session != dsVersion_ && session != dsVersionInfo_ && session != dsDmg_)
        return;
    DownloadError error = *session->error();
    SV_LOG(QStringLiteral("update download: code=(%1), error=(%2)").arg(error.code).arg(error.message));
    if (delegate_)
        delegate_->downloadError(error);
}

void SvUpdate::versionArrived(const QByteArray &data)
{
    QString version = QString::fromUtf8(data).trimmed();
    // A version that is not newer clears verNew_, and the delegate gets an empty version, meaning
    // no update.
    if (SvCommon::compareVersion(version, SvConfig::version()) <= 0) {
        verNew_.clear();
        if (delegate_)
            delegate_->needUpdateToVersion({}, {});
        return;
    }
    verNew_ = version;
    dsVersionInfo_ = DownloadManager::sharedInstance().startDownload(
        releaseNotesUrl(SvCommon::languageId()).toString(QUrl::FullyEncoded), {}, this);
}

void SvUpdate::notesArrived(const QByteArray &data)
{
    QList<SvStyledRun> info = description(parseReleaseNotes(QString::fromUtf8(data), SvConfig::version()));
    if (delegate_)
        delegate_->needUpdateToVersion(verNew_, info);
}

void SvUpdate::signatureArrived(const QByteArray &signature)
{
    // The signature session is finished, so it is released before verifying.
    dsSignature_.reset();
    SvMinisign::Result result = verifyImage(dmgLocalPath_, signature);
    if (result != SvMinisign::Result::Valid) {
        refuseImage(QString::fromLatin1(SvMinisign::describe(result)));
        return;
    }
    // Kept so exitAndUpdate can verify its own copy against the same signature.
    verifiedSignature_ = signature;
    if (delegate_)
        delegate_->downloadCompleted();
}

void SvUpdate::refuseImage(const QString &why)
{
    // Deleting the image means an unverified file is never left at the path the window reads.
    QFile::remove(dmgLocalPath_);
    verifiedSignature_.clear();
    DownloadError error{kNotVerified, QStringLiteral("The update could not be verified and was deleted: %1.").arg(why)};
    SV_LOG(QStringLiteral("update image refused: code=(%1), error=(%2)").arg(error.code).arg(error.message));
    if (delegate_)
        delegate_->downloadError(error);
}

bool SvUpdate::launchUpdateScript(const QString &script, const QString &archive, const QString &appFolder,
                                  const QString &home, int delaySeconds)
{
    if (!QFileInfo(script).isFile())
        return false;
    /* The child outlives this process: it waits, then runs the script. */
    return QProcess::startDetached(QStringLiteral("/bin/sh"),
                                   {QStringLiteral("-c"), QStringLiteral("sleep %1; exec /bin/sh \"$0\" \"$@\"").arg(delaySeconds),
                                    script, archive, appFolder, home});
}

bool SvUpdate::exitAndUpdate()
{
    /* The temporary folder may be shared with other users: the script gets
     * a copy in a folder of the user's own, checked once more there. */
    QString privateDir = SvCommon::location(2) + QStringLiteral("/update");
    QString archive = privateDir + QLatin1Char('/') + QFileInfo(dmgLocalPath_).fileName();
    // Leftovers are cleared first because QFile::copy does not overwrite an existing file.
    QDir(privateDir).removeRecursively();
    // The chain stops at the first failure; an empty verifiedSignature_ means no image was
    // verified. The folder is made readable and writable only by its owner.
    bool copied = !verifiedSignature_.isEmpty() && QDir().mkpath(privateDir) &&
                  QFile::setPermissions(privateDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) &&
                  QFile::copy(dmgLocalPath_, archive);
    // The copy is verified again because it, not the original, is what the script receives.
    if (!copied || verifyImage(archive, verifiedSignature_) != SvMinisign::Result::Valid) {
        QDir(privateDir).removeRecursively();
        SV_LOG(QStringLiteral("update not started: the image is not verified"));
        return false;
    }
    QString script = SvCommon::location(14) + QLatin1Char('/') + QLatin1String(kScriptName);
    if (!launchUpdateScript(script, archive, SvCommon::location(12), SvCommon::location(6), 1)) {
        SV_LOG(QStringLiteral("update not started: %1 missing").arg(script));
        return false;
    }
    // The original is removed only once the script has been started.
    QFile::remove(dmgLocalPath_);
    /* At once: no static destructors while background loops still run
     * (every log line is already flushed). */
    std::_Exit(0);
}
