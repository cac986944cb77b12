#include "RemoteFiles.h"

#include <algorithm>
#include <future>
#include <memory>
#include <new>

#include "LocalFiles.h"
#include "ReadAhead.h"

namespace handset {

namespace {

constexpr int64_t kPullChunk = 16 * 1024 * 1024;
/* Two reads on the wire: the agent starts the next answer the moment it
 * has sent one. */
constexpr int kReadsInFlight = 2;

/* While a pull waits for a silent phone, its progress callback is asked
 * again (each second, with the counts reached so far), so the user can stop
 * a pull from a phone that hangs. Set for the calling thread only. */
class PullWait {
public:
    PullWait(AnProgressCallback progress, void *context) : progress_(progress), context_(context)
    {
        if (progress_)
            NetConnectionSetThreadWaitCallback(Ask, this);
    }
    ~PullWait()
    {
        if (progress_)
            NetConnectionSetThreadWaitCallback(nullptr, nullptr);
    }
    PullWait(const PullWait &) = delete;
    PullWait &operator=(const PullWait &) = delete;

    void Reached(int64_t done, int64_t total)
    {
        done_ = done;
        total_ = total;
    }
    bool Stopped() const { return stopped_; }

private:
    static int Ask(void *self)
    {
        auto *wait = static_cast<PullWait *>(self);
        wait->stopped_ = wait->progress_(wait->done_, wait->total_, wait->context_) != 0;
        return wait->stopped_ ? 1 : 0;
    }

    AnProgressCallback progress_;
    void *context_;
    int64_t done_ = 0;
    int64_t total_ = 0;
    bool stopped_ = false;
};

/* Receives a phone file of `size` bytes into `local`. Each chunk but the
 * last is written on a second thread while the next one arrives, and the
 * reads run ahead, so neither the disk nor the wait for the next request
 * leaves the link idle. The progress callback sees each chunk once it is
 * written; a non-zero answer stops the pull. */
int ReceiveFile(NetConnection *channel, const NFCFileRef *file, int64_t size, PendingFile *local,
                AnProgressCallback progress, void *context)
{
    const size_t bufferSize = static_cast<size_t>(std::max<int64_t>(1, std::min(size, kPullChunk)));
    std::unique_ptr<char[]> buffers[2];
    for (int i = 0; i < (size > kPullChunk ? 2 : 1); i++) {
        buffers[i].reset(new (std::nothrow) char[bufferSize]);
        if (!buffers[i])
            return -4;
    }
    PullWait wait(progress, context);
    int64_t written = 0;       /* bytes the writer has finished */
    int64_t handedOver = 0;    /* bytes given to the writer */
    std::future<bool> writing; /* joins on every way out of this function */
    auto writerDone = [&]() {
        bool ok = !writing.valid() || writing.get();
        written = handedOver;
        return ok;
    };
    ReadAhead reads(channel, file, size, static_cast<uint32_t>(kPullChunk), kReadsInFlight);
    for (int k = 0; handedOver < size; k++) {
        wait.Reached(written, size);
        char *buffer = buffers[k % 2].get();
        const uint32_t chunk = static_cast<uint32_t>(std::min(kPullChunk, size - handedOver));
        uint32_t count = chunk;
        if (reads.Next(buffer, &count) != 0 || count < chunk) {
            writerDone();
            return wait.Stopped() ? AN_TRANSFER_STOPPED : -4;
        }
        const int64_t before = written;
        if (!writerDone())
            return AN_PULL_LOCAL_WRITE_FAILED; /* disk full or similar: never report success */
        if (written > before && progress && progress(written, size, context) != 0)
            return AN_TRANSFER_STOPPED;
        handedOver += chunk;
        if (handedOver < size) {
            /* Runs on the calling thread if no thread can be had. */
            writing = std::async(std::launch::async | std::launch::deferred,
                                 [local, buffer, chunk] { return local->Write(buffer, chunk); });
        } else if (!local->Write(buffer, chunk)) {
            return AN_PULL_LOCAL_WRITE_FAILED;
        }
    }
    written = handedOver;
    if (progress && size > 0 && progress(written, size, context) != 0)
        return AN_TRANSFER_STOPPED;
    return 0;
}

} // namespace

bool OpenRemote(NetConnection *channel, const char *path, RemoteFile *remote)
{
    if (!channel || !path)
        return false;
    uint32_t r = NFCFileRefOpen(channel, path, "rb", &remote->file);
    return r == 0 && remote->file && remote->file->handle != 0;
}

int RemoteFileSize(NetConnection *channel, const char *phonePath, int64_t *size)
{
    RemoteFile remote{channel};
    if (!OpenRemote(channel, phonePath, &remote))
        return -1;
    if (NFCFileRefSeek(channel, remote.file, 0, NFC_SEEK_END) != 0)
        return -2;
    int64_t position = 0;
    if (NFCFileRefTell(channel, remote.file, &position) != 0)
        return -3;
    if (remote.Close() != 0)
        return -4;
    if (size)
        *size = position;
    return 0;
}

int PullRemoteFile(NetConnection *channel, const char *phonePath, const char *localPath,
                   AnProgressCallback progress, void *context)
{
    RemoteFile remote{channel};
    if (!OpenRemote(channel, phonePath, &remote))
        return -2;
    /* Written beside the local path and moved onto it only when complete:
     * a pull that fails never truncates an earlier good copy. */
    PendingFile local(localPath ? localPath : "");
    if (!localPath || !local.Open())
        return -1;
    int64_t size = 0;
    if (RemoteFileSize(channel, phonePath, &size) != 0 || size < 0)
        return -3;
    if (progress && progress(0, size, context) != 0)
        return AN_TRANSFER_STOPPED;
    if (int r = ReceiveFile(channel, remote.file, size, &local, progress, context); r != 0)
        return r;
    if (remote.Close() != 0)
        return -5;
    if (!local.Commit())
        return AN_PULL_LOCAL_WRITE_FAILED;
    return 0;
}

} // namespace handset
