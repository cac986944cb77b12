#include "RemoteFiles.h"

#include <algorithm>

#include "LocalFiles.h"
#include "ReadAhead.h"
#include "WriteBehind.h"

namespace handset {

namespace {

constexpr int64_t kPullChunk = 16 * 1024 * 1024;
/* Two reads on the wire: the agent starts the next answer the moment it
 * has sent one. */
constexpr int kReadsInFlight = 2;
/* Answers are written in slices this small, a few at a time, so a slice
 * is still in the processor's cache when it is written (a whole chunk is
 * not: writing it afterwards went at a third of the speed). */
constexpr int64_t kWriteSlice = 1024 * 1024;
constexpr int kWriteSlices = 4;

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

/* Reports to the progress callback each chunk's end once the writer has
 * written up to it: each once, in order, on the pulling thread. */
class ChunkProgress {
public:
    ChunkProgress(int64_t size, AnProgressCallback progress, void *context)
        : size_(size), progress_(progress), context_(context)
    {
    }
    /* False when the callback asked to stop. */
    bool Report(int64_t written)
    {
        while (reported_ < size_ && std::min(reported_ + kPullChunk, size_) <= written) {
            reported_ = std::min(reported_ + kPullChunk, size_);
            if (progress_ && progress_(reported_, size_, context_) != 0)
                return false;
        }
        return true;
    }
    int64_t Reported() const { return reported_; }

private:
    int64_t size_;
    AnProgressCallback progress_;
    void *context_;
    int64_t reported_ = 0;
};

/* Receives a phone file of `size` bytes into `local`. The reads run ahead,
 * and each answer is taken in slices that a second thread writes while the
 * next ones arrive, so neither the disk nor the wait for the next request
 * leaves the link idle. The progress callback sees each chunk once it is
 * written; a non-zero answer stops the pull (between answers, so the
 * channel stays in step). */
int ReceiveFile(NetConnection *channel, const NFCFileRef *file, int64_t size, PendingFile *local,
                AnProgressCallback progress, void *context)
{
    const size_t sliceSize = static_cast<size_t>(std::max<int64_t>(1, std::min(size, kWriteSlice)));
    WriteBehind writer([local](const char *data, size_t n) { return local->Write(data, n); }, sliceSize,
                       size > kWriteSlice ? kWriteSlices : 1);
    if (!writer.Start())
        return -4;
    PullWait wait(progress, context);
    ChunkProgress chunks(size, progress, context);
    ReadAhead reads(channel, file, size, static_cast<uint32_t>(kPullChunk), kReadsInFlight);
    for (int64_t received = 0; received < size;) {
        if (!chunks.Report(writer.Written()))
            return AN_TRANSFER_STOPPED;
        if (writer.Failed())
            return AN_PULL_LOCAL_WRITE_FAILED; /* disk full or similar: never report success */
        wait.Reached(chunks.Reported(), size);
        const uint32_t chunk = static_cast<uint32_t>(std::min(kPullChunk, size - received));
        uint32_t count = 0;
        if (reads.Begin(&count) != 0 || count < chunk)
            return wait.Stopped() ? AN_TRANSFER_STOPPED : -4;
        for (uint32_t done = 0; done < count;) {
            const uint32_t slice = static_cast<uint32_t>(std::min<size_t>(sliceSize, count - done));
            if (reads.Receive(writer.Slot(), slice) != 0)
                return wait.Stopped() ? AN_TRANSFER_STOPPED : -4;
            writer.Submit(slice);
            done += slice;
        }
        received += count;
    }
    if (!writer.Finish())
        return AN_PULL_LOCAL_WRITE_FAILED;
    if (!chunks.Report(size))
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
