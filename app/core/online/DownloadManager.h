#ifndef DOWNLOAD_MANAGER_H
#define DOWNLOAD_MANAGER_H

/* Keeps the download sessions, runs their transfers on its own thread
 * pool, prepares the temporary folder of each file download and passes
 * the sessions' events on, on the main thread. A failed session stays
 * listed: it resumes when the network returns or when the same address and
 * destination are asked for again. Use from the main thread. */

#include <QString>

#include <atomic>
#include <list>
#include <memory>

#include "SvExport.h"
#include "online/DownloadSession.h"

class QThreadPool;
class SvReachability;

class SV_API DownloadManager : private DownloadDelegate {
public:
    static constexpr const char *kInfoFileName = "Info.plist";
    static constexpr const char *kDownloadTimeKey = "DownloadTime";

    static DownloadManager &sharedInstance();

    /* The session for the address and destination (an empty destination
     * downloads into memory), found or made; starts it unless it is running.
     * Each session reports to the delegate of the latest request for it. */
    std::shared_ptr<DownloadSession> startDownload(const QString &url, const QString &location,
                                                   DownloadDelegate *delegate);
    /* Queues the session's transfer unless it is running. */
    void startDownload(const std::shared_ptr<DownloadSession> &session);
    std::shared_ptr<DownloadSession> findSession(const QString &url, const QString &location) const;

    /* A delegate about to go away: no more events reach it. */
    void forgetDelegate(DownloadDelegate *delegate);

    /* Replaces the reachability source (tests; call on the main thread). */
    void setReachability(std::unique_ptr<SvReachability> reachability);

    /* Whether no transfer is queued or running. Transfers hand their events
     * to the main thread, so wait for this while running its events. */
    bool idle() const { return pending_ == 0; }

private:
    DownloadManager();
    ~DownloadManager() override;

    void runQueued(const std::shared_ptr<DownloadSession> &session);
    bool prepareTemporaryFolder(DownloadSession &session);
    void reachabilityChanged(bool reachable);
    DownloadDelegate *clientOf(const DownloadSession *session) const;

    void downloadProgress(const std::shared_ptr<DownloadSession> &session) override;
    void downloadCompleted(const std::shared_ptr<DownloadSession> &session) override;
    void downloadError(const std::shared_ptr<DownloadSession> &session) override;
    void downloadStopped(const std::shared_ptr<DownloadSession> &session) override;

    struct Entry {
        std::shared_ptr<DownloadSession> session;
        DownloadDelegate *delegate = nullptr;
    };
    std::list<Entry> sessions_; /* main thread only */
    QThreadPool *operationQueue_;
    std::atomic<int> pending_{0};
    std::unique_ptr<SvReachability> reachability_;
};

#endif
