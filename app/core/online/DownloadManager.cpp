/*
 * Coordinates file downloads. Each url with its destination, or a url fetched to memory, has one
 * session in sessions_, together with the client delegate that hears about it. The manager makes
 * itself the delegate of every session it creates, so it can act on events before forwarding them.
 * startDownload claims a session and runs it on a pool of four threads; there the temporary
 * folder's Info.plist decides whether an earlier partial file is kept. On completion the temporary
 * file is renamed onto the destination and the entry is dropped; some failures and every network
 * return restart sessions.
 */
#include "online/DownloadManager.h"

#include <QDir>
#include <QFile>
#include <QThreadPool>

#include <plist/plist.h>

#include <cstdio>
#include <cstdlib>

#include "online/SvReachability.h"
#include "platform/SvDispatch.h"

namespace {

constexpr int kParallelTransfers = 4;

struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using Plist = std::unique_ptr<void, PlistDeleter>;

/* The "DownloadTime" of the temporary folder's Info.plist, if any. */
std::optional<int64_t> readDownloadTime(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Only the first 64 KiB are parsed; an unreadable or foreign file gives no dict and so no
    // time.
    QByteArray bytes = file.read(64 * 1024);
    plist_t root = nullptr;
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &root);
    // Owns the parsed tree, so every return below frees it.
    Plist owner(root);
    if (!root || plist_get_node_type(root) != PLIST_DICT)
        return std::nullopt;
    plist_t node = plist_dict_get_item(root, DownloadManager::kDownloadTimeKey);
    if (!node || plist_get_node_type(node) != PLIST_UINT)
        return std::nullopt;
    uint64_t value = 0;
    plist_get_uint_val(node, &value);
    // writeDownloadTime stores the time through uint64_t, so a time of -1 reads back as -1.
    return int64_t(value);
}

bool writeDownloadTime(const QString &path, int64_t time)
{
    Plist root(plist_new_dict());
    plist_dict_set_item(root.get(), DownloadManager::kDownloadTimeKey, plist_new_uint(uint64_t(time)));
    char *xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    if (!xml)
        return false;
    QFile file(path);
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(xml, length) == qint64(length);
    // The XML text is released with free once it has been written.
    free(xml);
    return ok;
}

} // namespace

DownloadManager &DownloadManager::sharedInstance()
{
    // Allocated once and never deleted, so it lasts for the whole process.
    static DownloadManager *manager = new DownloadManager; /* lives for the process */
    return *manager;
}

DownloadManager::DownloadManager() : operationQueue_(new QThreadPool)
{
    operationQueue_->setMaxThreadCount(kParallelTransfers);
    setReachability(SvReachability::system());
}

DownloadManager::~DownloadManager()
{
    delete operationQueue_;
}

void DownloadManager::setReachability(std::unique_ptr<SvReachability> reachability)
{
    reachability_ = std::move(reachability);
    // Each change in reachability is passed to reachabilityChanged.
    reachability_->watch([this](bool reachable) { reachabilityChanged(reachable); });
}

std::shared_ptr<DownloadSession> DownloadManager::findSession(const QString &url, const QString &location) const
{
    // An empty location matches only a to-memory session; otherwise localPath must match too. The
    // first match in list order is returned.
    for (const Entry &entry : sessions_) {
        const DownloadSession &session = *entry.session;
        if (session.url() != url)
            continue;
        if (location.isEmpty() ? session.isToMemory() : session.localPath() == location)
            return entry.session;
    }
    return nullptr;
}

std::shared_ptr<DownloadSession> DownloadManager::startDownload(const QString &url, const QString &location,
                                                                DownloadDelegate *delegate)
{
    // An existing session is reused, so two requests for one file share a transfer; the later
    // delegate replaces the earlier one.
    std::shared_ptr<DownloadSession> session = findSession(url, location);
    if (!session) {
        session = DownloadSession::create(url, location);
        session->setDelegate(this);
        sessions_.push_back({session, delegate});
    }
    for (Entry &entry : sessions_)
        if (entry.session == session)
            entry.delegate = delegate;
    startDownload(session);
    return session;
}

void DownloadManager::startDownload(const std::shared_ptr<DownloadSession> &session)
{
    // When claim() returns false nothing is queued; pending_ counts jobs queued or running and
    // drops once runQueued returns.
    if (!session->claim())
        return;
    pending_++;
    operationQueue_->start([this, session] {
        runQueued(session);
        pending_--;
    });
}

void DownloadManager::forgetDelegate(DownloadDelegate *delegate)
{
    // Later events for these sessions reach no client, but the sessions themselves keep running.
    for (Entry &entry : sessions_)
        if (entry.delegate == delegate)
            entry.delegate = nullptr;
}

bool DownloadManager::prepareTemporaryFolder(DownloadSession &session)
{
    if (!QDir().mkpath(session.tempDir())) {
        session.fail(DownloadError::CannotCreate, QStringLiteral("Can not create dir: %1").arg(session.tempDir()));
        return false;
    }
    return true;
}

/* On the operation queue. */
void DownloadManager::runQueued(const std::shared_ptr<DownloadSession> &session)
{
    // A to-memory download needs no temporary folder or Info.plist.
    if (!session->isToMemory() && !prepareTemporaryFolder(*session))
        return;
    // Fills in fileSize and fileTime, which the checks below read.
    session->readFileInfo();
    if (!session->isToMemory()) {
        QString info = session->tempDir() + QLatin1Char('/') + QLatin1String(kInfoFileName);
        std::optional<int64_t> began = readDownloadTime(info);
        /* A changed file on the server, or one whose time is unknown, cannot
         * be joined to what was fetched before. */
        if (!began || *began != session->fileTime() || session->fileTime() < 0) {
            // Removing the partial file makes the transfer start over; the new time is stored for
            // the next run. Example: stored 1700 against server 1800 discards the partial file.
            QFile::remove(session->tempPath());
            writeDownloadTime(info, session->fileTime());
        }
    }
    // A negative size means it could not be learned, so the session fails without a transfer.
    if (session->fileSize() < 0) {
        session->fail(DownloadError::NoFileSize, QStringLiteral("Link is error or can not get file size."));
        return;
    }
    session->runTransfer();
}

DownloadDelegate *DownloadManager::clientOf(const DownloadSession *session) const
{
    // Null when the session is no longer listed or its client was forgotten.
    for (const Entry &entry : sessions_)
        if (entry.session.get() == session)
            return entry.delegate;
    return nullptr;
}

void DownloadManager::downloadProgress(const std::shared_ptr<DownloadSession> &session)
{
    if (DownloadDelegate *client = clientOf(session.get()))
        client->downloadProgress(session);
}

void DownloadManager::downloadCompleted(const std::shared_ptr<DownloadSession> &session)
{
    // Looked up before the entry is removed below.
    DownloadDelegate *client = clientOf(session.get());
    if (!session->isToMemory()) {
        /* rename() replaces an older destination in one step. */
        QByteArray from = QFile::encodeName(session->tempPath());
        QByteArray to = QFile::encodeName(session->localPath());
        // On failure the session stays listed and its temporary folder is kept.
        if (std::rename(from.constData(), to.constData()) != 0) {
            session->fail(DownloadError::CannotCreate,
                          QStringLiteral("Can not create file: %1").arg(session->localPath()));
            return;
        }
        QDir(session->tempDir()).removeRecursively();
    }
    // Drops the entry; the client still receives the session, held by the shared pointer passed
    // in.
    sessions_.remove_if([&](const Entry &entry) { return entry.session == session; });
    if (client)
        client->downloadCompleted(session);
}

void DownloadManager::downloadError(const std::shared_ptr<DownloadSession> &session)
{
    std::optional<DownloadError> error = session->error();
    // No error counts as code 0, which matches neither case below.
    int code = error ? error->code : 0;
    /* A transfer cut short resumes silently, as long as it gets further. */
    if (code == DownloadError::kCurlPartialFile && session->receivedInLastTransfer() > 0) {
        // The client is not told of a cut transfer that moved further; it hears only of the final
        // outcome.
        startDownload(session);
        return;
    }
    if (DownloadDelegate *client = clientOf(session.get()))
        client->downloadError(session);
    /* The network came back before the transfer had noticed its loss. */
    if (code == DownloadError::CannotConnect && reachability_->isReachable())
        startDownload(session);
}

void DownloadManager::downloadStopped(const std::shared_ptr<DownloadSession> &session)
{
    if (DownloadDelegate *client = clientOf(session.get()))
        client->downloadStopped(session);
}

void DownloadManager::reachabilityChanged(bool reachable)
{
    for (const Entry &entry : sessions_) {
        DownloadSession &session = *entry.session;
        // Sessions still New were never started and are left alone; StoppedByUser sessions wait
        // for the user; every other listed session is queued again.
        if (reachable) {
            unsigned state = session.downloadState();
            if (state != DownloadSession::New && state != DownloadSession::StoppedByUser)
                startDownload(entry.session);
        } else if (session.isRunning()) {
            session.stopDownload(false);
        }
    }
}
