/*
 * Runs one libcurl transfer per call on the calling thread and reports it to the session's
 * delegate. claim marks the session running and clears the old error, openTarget opens or resumes
 * the temporary file, and runTransfer configures libcurl, performs the request and records the
 * outcome. The write and progress callbacks find their per-call state through the Transfer passed
 * as libcurl's context. State, error and data are guarded by mutex_, while sizes and speed are
 * atomics any thread may read. stopDownload only records a stop, which progress turns into an
 * abort.
 */
#include "online/DownloadSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <curl/curl.h>

#include "online/SvHttp.h"
#include "platform/SvDispatch.h"

namespace {

// Used by both the header request and the transfer; a longer redirect chain makes libcurl fail.
constexpr long kMaxRedirects = 5;
/* The version file and the release notes are small; a server sending
 * without end must not fill the memory. */
constexpr qsizetype kMaxMemoryDownload = 16 * 1024 * 1024;
/* A connection that delivers nothing for this long has stalled. */
constexpr long kStallSeconds = 60;

// Returning the full count tells libcurl every byte was handled, so the headers that
// CURLOPT_HEADER passes in are dropped instead of going to libcurl's default writer.
size_t discard(char *, size_t size, size_t count, void *)
{
    return size * count;
}

} // namespace

// Lives on runTransfer's stack and is handed to the callbacks by address, so it is valid only
// while curl_easy_perform runs. resumeFrom holds the bytes already in the file, because libcurl
// counts only this transfer's bytes; lastDelivered starts at -1 so the first report, even at 0
// bytes, is delivered.
struct DownloadSession::Transfer {
    DownloadSession *session = nullptr;
    CURL *curl = nullptr;
    QFile file;
    QByteArray memory;
    int64_t resumeFrom = 0;
    int64_t lastDelivered = -1;
};

// The constructor is private, so every session is owned by a shared_ptr, which deliver's
// shared_from_this needs.
std::shared_ptr<DownloadSession> DownloadSession::create(const QString &url, const QString &localPath)
{
    return std::shared_ptr<DownloadSession>(new DownloadSession(url, localPath));
}

// For "/a/b/x.zip": fileName "x.zip", tempDir "/a/b/x.zip.svdownload", tempPath
// "/a/b/x.zip.svdownload/x.zip". An empty localPath leaves all three empty.
DownloadSession::DownloadSession(const QString &url, const QString &localPath)
    : url_(url),
      localPath_(localPath),
      fileName_(localPath.isEmpty() ? QString() : QFileInfo(localPath).fileName()),
      tempDir_(localPath.isEmpty() ? QString() : localPath + QStringLiteral(".svdownload")),
      tempPath_(localPath.isEmpty() ? QString() : tempDir_ + QLatin1Char('/') + fileName_)
{
}

unsigned DownloadSession::downloadState() const
{
    std::lock_guard lock(mutex_);
    return state_;
}

bool DownloadSession::isRunning() const
{
    std::lock_guard lock(mutex_);
    return running_;
}

std::optional<DownloadError> DownloadSession::error() const
{
    std::lock_guard lock(mutex_);
    return error_;
}

QByteArray DownloadSession::data() const
{
    std::lock_guard lock(mutex_);
    return data_;
}

// The lock is released before delivering, so a delegate calling the locking getters does not block
// on the non-recursive mutex.
void DownloadSession::fail(int code, const QString &message)
{
    {
        std::lock_guard lock(mutex_);
        running_ = false;
        error_ = DownloadError{code, message};
        state_ = Failed;
    }
    deliver(&DownloadDelegate::downloadError);
}

// Touches neither running_ nor the connection. The running transfer sees the error in progress and
// aborts, and runTransfer keeps this error. A session that is not running gets the new state but
// no event.
void DownloadSession::stopDownload(bool byUser)
{
    std::lock_guard lock(mutex_);
    if (byUser) {
        state_ = StoppedByUser;
        error_ = DownloadError{DownloadError::UserStopped, QStringLiteral("User stopped downloading.")};
    } else {
        state_ = Failed;
        error_ = DownloadError{DownloadError::CannotConnect, QStringLiteral("Can not connect to server.")};
    }
}

// The captured shared_ptr keeps the session alive until the main thread runs the call. delegate_
// is read at that moment, so a cleared delegate drops the event.
void DownloadSession::deliver(void (DownloadDelegate::*event)(const std::shared_ptr<DownloadSession> &))
{
    std::shared_ptr<DownloadSession> self = shared_from_this();
    SvDispatch::mainSync([self, event] {
        if (self->delegate_)
            (self->delegate_->*event)(self);
    });
}

// A HEAD-style request (CURLOPT_NOBODY). FAILONERROR makes an HTTP error status a failure, so an
// error page's length is never taken as the file size. Below 1 byte/s for kStallSeconds, libcurl
// gives up.
bool DownloadSession::readFileInfo()
{
    SvHttp::globalInit();
    CURL *curl = curl_easy_init();
    if (!curl)
        return false;
    QByteArray address = url_.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    SvHttp::applyCommonOptions(curl);
    curl_easy_setopt(curl, CURLOPT_HEADER, 1L);
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(curl, CURLOPT_FILETIME, 1L);
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    bool ok = curl_easy_perform(curl) == CURLE_OK;
    if (ok) {
        // libcurl reports -1 when the server sends no length or date; these initial values also
        // stand if getinfo fails.
        curl_off_t length = -1;
        curl_off_t time = -1;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        curl_easy_getinfo(curl, CURLINFO_FILETIME_T, &time);
        fileSize_ = length;
        fileTime_ = time;
    }
    curl_easy_cleanup(curl);
    return ok;
}

// Returning fewer bytes than given makes libcurl end with a write error. With 100 bytes of room
// left in memory, a 200-byte chunk returns 0; a short file write likewise returns its smaller
// count.
size_t DownloadSession::write(char *data, size_t size, size_t count, void *context)
{
    auto *transfer = static_cast<Transfer *>(context);
    size_t length = size * count;
    if (transfer->session->isToMemory()) {
        if (transfer->memory.size() + qsizetype(length) > kMaxMemoryDownload)
            return 0; /* libcurl ends the transfer with a write error */
        transfer->memory.append(data, qsizetype(length));
        return length;
    }
    qint64 written = transfer->file.write(data, qint64(length));
    return written < 0 ? 0 : size_t(written);
}

// Any nonzero return makes libcurl abort the transfer. The error is checked again after delivery
// because the delegate may stop the session during the event. With resumeFrom 1000 and now 500,
// downloadedSize becomes 1500.
int DownloadSession::progress(void *context, int64_t, int64_t now, int64_t, int64_t)
{
    auto *transfer = static_cast<Transfer *>(context);
    DownloadSession *session = transfer->session;
    if (session->error())
        return 1; /* stopped: libcurl aborts the transfer */
    curl_off_t speed = 0;
    curl_easy_getinfo(transfer->curl, CURLINFO_SPEED_DOWNLOAD_T, &speed);
    session->speed_ = double(speed);
    /* libcurl also reports while nothing arrives; only news is passed on. */
    if (now == transfer->lastDelivered)
        return 0;
    transfer->lastDelivered = now;
    session->downloadedSize_ = transfer->resumeFrom + now;
    session->deliver(&DownloadDelegate::downloadProgress);
    return session->error() ? 1 : 0;
}

// Checked and set under one lock, so two threads can never both run the session;
// receivedInLastTransfer_ is reset so a stale count is not read meanwhile.
bool DownloadSession::claim()
{
    std::lock_guard lock(mutex_);
    if (running_)
        return false;
    running_ = true;
    error_.reset();
    state_ = Downloading;
    data_.clear();
    receivedInLastTransfer_ = 0;
    return true;
}

/* Opens the temporary file at its end. Returns false when the transfer
 * has already ended (failure, or nothing left to fetch). */
bool DownloadSession::openTarget(Transfer &transfer)
{
    if (isToMemory())
        return true;
    transfer.file.setFileName(tempPath_);
    // ReadWrite creates a missing file without truncating an existing one; the folder must already
    // exist, since it is not created here.
    if (!transfer.file.open(QIODevice::ReadWrite)) {
        fail(DownloadError::CannotCreate, QStringLiteral("Can not create file: %1").arg(tempPath_));
        return false;
    }
    int64_t present = transfer.file.size();
    int64_t known = fileSize_;
    // Only a size of 1 or more counts as announced; 0 (never read) and -1 (unknown) skip both
    // checks. Known 1000 with 1200 present refetches everything; 1000 present completes at once,
    // with no request.
    if (known >= 1 && known < present) {
        transfer.file.resize(0); /* longer than the server's file: start over */
        present = 0;
    } else if (present > 0 && present == known) {
        downloadedSize_ = present;
        deliver(&DownloadDelegate::downloadProgress);
        transfer.file.close();
        {
            std::lock_guard lock(mutex_);
            running_ = false;
            state_ = Completed;
        }
        deliver(&DownloadDelegate::downloadCompleted);
        return false;
    }
    // Writing at the end appends, and resumeFrom becomes the offset libcurl asks the server for.
    transfer.file.seek(present);
    transfer.resumeFrom = present;
    downloadedSize_ = present;
    return true;
}

void DownloadSession::startDownload()
{
    // A second concurrent call finds the claim taken and returns without any event.
    if (claim())
        runTransfer();
}

void DownloadSession::runTransfer()
{
    Transfer transfer;
    transfer.session = this;
    if (!openTarget(transfer))
        return;

    SvHttp::globalInit();
    CURL *curl = curl_easy_init();
    transfer.curl = curl;
    // libcurl fills this with detail on failure; if it stays empty, curl_easy_strerror supplies
    // the message.
    char errorText[CURL_ERROR_SIZE] = {};
    QByteArray address = url_.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    SvHttp::applyCommonOptions(curl);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    // An offset of 0 fetches the whole resource.
    curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, curl_off_t(transfer.resumeFrom));
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HTTPPROXYTUNNEL, 1L);
    /* An error page must never be saved as the file. */
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    CURLcode code = curl ? curl_easy_perform(curl) : CURLE_FAILED_INIT;
    curl_off_t received = 0;
    if (curl)
        curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &received);
    curl_easy_cleanup(curl);
    // 0 here means the attempt received nothing, even if an earlier one did.
    receivedInLastTransfer_ = received;

    if (!isToMemory()) {
        transfer.file.flush();
        // Taken from the flushed file even on failure, so the partial size is what the next
        // attempt resumes from.
        downloadedSize_ = transfer.file.size();
        transfer.file.close();
    }
    // On failure the memory buffer is discarded and data_ keeps the empty value claim left.
    if (code == CURLE_OK && isToMemory())
        downloadedSize_ = transfer.memory.size();

    std::unique_lock lock(mutex_);
    running_ = false;
    if (code == CURLE_OK) {
        state_ = Completed;
        data_ = std::move(transfer.memory);
        lock.unlock();
        deliver(&DownloadDelegate::downloadCompleted);
        return;
    }
    // An error recorded by stopDownload is kept, so a stop reports -3 or -2 instead of libcurl's
    // abort code.
    if (!error_)
        error_ = DownloadError{int(code), QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(code))};
    // stopDownload(false) set Failed, so a lost connection ends with downloadError, not
    // downloadStopped.
    bool byUser = state_ == StoppedByUser;
    if (!byUser)
        state_ = Failed;
    lock.unlock();
    deliver(byUser ? &DownloadDelegate::downloadStopped : &DownloadDelegate::downloadError);
}
