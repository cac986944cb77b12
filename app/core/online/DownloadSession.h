#ifndef DOWNLOAD_SESSION_H
#define DOWNLOAD_SESSION_H

/* One HTTP transfer with libcurl, into memory or into a file with
 * resumption. A file download writes "<destination>.svdownload/<name>"
 * and leaves the move to the destination to its delegate (the download
 * manager). Events reach the delegate on the main thread: any number of
 * downloadProgress, then exactly one of downloadCompleted, downloadError
 * or downloadStopped. */

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "SvExport.h"

typedef void CURL;

struct SV_API DownloadError {
    /* The system's own codes; any other code is libcurl's. */
    enum Code {
        CannotCreate = -1,
        CannotConnect = -2,
        UserStopped = -3,
        NoFileSize = -4,
    };
    static constexpr int kCurlPartialFile = 18;

    int code = 0;
    QString message;
};

class DownloadSession;

/* Optional operations default to doing nothing. */
class SV_API DownloadDelegate {
public:
    virtual ~DownloadDelegate() = default;
    virtual void downloadProgress(const std::shared_ptr<DownloadSession> &session) = 0;
    virtual void downloadCompleted(const std::shared_ptr<DownloadSession> &session) = 0;
    virtual void downloadError(const std::shared_ptr<DownloadSession> &) {}
    virtual void downloadStopped(const std::shared_ptr<DownloadSession> &) {}
};

class SV_API DownloadSession : public std::enable_shared_from_this<DownloadSession> {
public:
    enum State : unsigned {
        New = 0,
        Downloading = 1,
        StoppedByUser = 2,
        Failed = 4,
        Completed = 8,
    };

    /* An empty localPath downloads into memory. */
    static std::shared_ptr<DownloadSession> create(const QString &url, const QString &localPath);

    /* Runs the transfer in the calling thread (a background thread). */
    void startDownload();
    /* Ends the running transfer at its next progress report: by the user
     * (state 2, error -3) or for lost connectivity (state 4, error -2). */
    void stopDownload(bool byUser);

    /* Header request: on success sets fileSize (-1 when the server
     * announces none) and fileTime; on failure changes neither. */
    bool readFileInfo();

    QString url() const { return url_; }
    QString localPath() const { return localPath_; }
    bool isToMemory() const { return localPath_.isEmpty(); }
    QString fileName() const { return fileName_; }
    QString tempDir() const { return tempDir_; }
    QString tempPath() const { return tempPath_; }

    int64_t fileSize() const { return fileSize_; }
    int64_t fileTime() const { return fileTime_; }
    int64_t downloadedSize() const { return downloadedSize_; }
    double speed() const { return speed_; }
    unsigned downloadState() const;
    /* Whether a transfer is under way in some thread (the state can already
     * read stopped or failed while the transfer winds down). */
    bool isRunning() const;
    /* Bytes the last transfer received (0: it made no progress). */
    int64_t receivedInLastTransfer() const { return receivedInLastTransfer_; }
    std::optional<DownloadError> error() const;
    /* The body of a memory download once completed. */
    QByteArray data() const;

    void setDelegate(DownloadDelegate *delegate) { delegate_ = delegate; }

private:
    /* Records an error and the failed state, ends the claim and delivers
     * downloadError. */
    void fail(int code, const QString &message);

    DownloadSession(const QString &url, const QString &localPath);

    struct Transfer;
    static size_t write(char *data, size_t size, size_t count, void *context);
    static int progress(void *context, int64_t total, int64_t now, int64_t, int64_t);

    friend class DownloadManager;
    /* Marks the session as running, clears its error and sets state 1;
     * false when it runs already. */
    bool claim();
    /* The transfer of a claimed session. */
    void runTransfer();
    bool openTarget(Transfer &transfer);
    void finish(int curlCode, const char *curlText);
    void deliver(void (DownloadDelegate::*event)(const std::shared_ptr<DownloadSession> &));

    const QString url_;
    const QString localPath_;
    const QString fileName_;
    const QString tempDir_;
    const QString tempPath_;

    std::atomic<int64_t> fileSize_{0};
    std::atomic<int64_t> fileTime_{0};
    std::atomic<int64_t> downloadedSize_{0};
    std::atomic<double> speed_{0};
    std::atomic<int64_t> receivedInLastTransfer_{0};

    mutable std::mutex mutex_; /* state, error, data */
    unsigned state_ = New;
    bool running_ = false;
    std::optional<DownloadError> error_;
    QByteArray data_;

    DownloadDelegate *delegate_ = nullptr;
};

#endif
