#ifndef SV_UPDATE_H
#define SV_UPDATE_H

/* The update check and the update. The version file and the release notes
 * come from the update host of the configuration ("Url_UpdateHost"); the
 * update image ("Url_Dmg_Update", a .tar.gz of the application folder) is
 * accepted only with a valid minisign signature (the ".minisig" beside it)
 * made with the key of "UpdatePublicKey"; otherwise it is deleted and the
 * delegate hears kNotVerified. The update script then replaces the
 * application folder. Use from the main thread; delegate calls arrive
 * there. */

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

#include "SvExport.h"
#include "online/DownloadSession.h"
#include "online/SvMinisign.h"

/* A piece of the styled update description. */
struct SV_API SvStyledRun {
    QString text;
    int pointSize = 14;
    QString color; /* "#rrggbb" */
    bool operator==(const SvStyledRun &) const = default;
};

/* The notes of one version. */
struct SV_API SvReleaseNotes {
    QString version;
    QStringList notes;
    bool operator==(const SvReleaseNotes &) const = default;
};

/* Optional operations default to doing nothing. */
class SV_API SvUpdateDelegate {
public:
    virtual ~SvUpdateDelegate() = default;
    /* An empty version: no update. */
    virtual void needUpdateToVersion(const QString &, const QList<SvStyledRun> &) {}
    virtual void downloadProgress(double, const QString &, const QString &, const QString &) {}
    /* The image is downloaded and its signature verified. */
    virtual void downloadCompleted() {}
    virtual void downloadError(const DownloadError &) {}
};

class SV_API SvUpdate : private DownloadDelegate {
public:
    /* The image is missing its signature or does not match it. */
    static constexpr int kNotVerified = -5;
    static constexpr const char *kServerFolder = "/downloads/extra/Phone_Salvage_For_Mac/";
    static constexpr const char *kScriptName = "update_script.sh";

    static SvUpdate &sharedInstance();

    void checkUpdateWithDelegate(SvUpdateDelegate *delegate);
    void startUpdateWithDelegate(SvUpdateDelegate *delegate);
    void stopUpdate();
    void forgetDelegate(SvUpdateDelegate *delegate);
    QString dmgLocalPath() const { return dmgLocalPath_; }
    QString newVersion() const { return verNew_; }

    /* Copies the downloaded image into the user's cache folder, verifies
     * the copy, starts the update script on it in a child that waits one
     * second, and ends the process. Returns false (and does not end) when
     * the image is not verified or the script is missing. */
    bool exitAndUpdate();

    /* ---- The pieces, public for the window and for tests ---- */
    static QUrl versionUrl();
    static QUrl releaseNotesUrl(int languageId);
    static QString notesLanguage(int languageId);
    static QUrl imageUrl();
    static QUrl signatureUrl();
    /* Location 11 plus the image address's file name. */
    static QString imageLocalPath();

    /* The notes of the versions newer than `current`, newest first. */
    static QList<SvReleaseNotes> parseReleaseNotes(const QString &text, const QString &current);
    static QList<SvStyledRun> description(const QList<SvReleaseNotes> &notes);
    static QString descriptionHtml(const QList<SvStyledRun> &runs);

    static SvMinisign::Result verifyImage(const QString &path, const QByteArray &signature);
    /* Runs `sh script archive appFolder home` in a detached child after
     * `delaySeconds`. */
    static bool launchUpdateScript(const QString &script, const QString &archive, const QString &appFolder,
                                   const QString &home, int delaySeconds);

private:
    SvUpdate() = default;

    void downloadProgress(const std::shared_ptr<DownloadSession> &session) override;
    void downloadCompleted(const std::shared_ptr<DownloadSession> &session) override;
    void downloadError(const std::shared_ptr<DownloadSession> &session) override;

    void versionArrived(const QByteArray &data);
    void notesArrived(const QByteArray &data);
    void signatureArrived(const QByteArray &signature);
    void refuseImage(const QString &why);

    SvUpdateDelegate *delegate_ = nullptr;
    std::shared_ptr<DownloadSession> dsVersion_;
    std::shared_ptr<DownloadSession> dsVersionInfo_;
    std::shared_ptr<DownloadSession> dsDmg_;
    std::shared_ptr<DownloadSession> dsSignature_;
    QString verNew_;
    QString dmgLocalPath_;
    QByteArray verifiedSignature_;
};

#endif
