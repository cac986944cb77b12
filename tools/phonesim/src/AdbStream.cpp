/*
 * Keeps one stream's state behind a single mutex and condition variable. The connection's reader
 * thread calls deliver, acknowledge and closedByPeer, which change that state and wake every
 * waiter, while the service thread blocks in write, read and awaitWritable. send_ is only ever
 * called with the mutex released.
 */
#include "AdbStream.h"

#include "AdbMessage.h"

namespace phonesim {

AdbStream::AdbStream(uint32_t localId, uint32_t remoteId, uint32_t maxPayload, Sender sender)
    : localId_(localId), remoteId_(remoteId), maxPayload_(maxPayload), send_(std::move(sender))
{
}

// Splits data into WRTEs of at most maxPayload_ bytes and waits for each one's OKAY before sending
// the next, so 614400 bytes with a 262144 limit go out as 262144, 262144 and 90112. Empty data
// sends nothing and returns true.
bool AdbStream::write(std::string_view data)
{
    size_t offset = 0;
    while (offset < data.size()) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return closed_ || !awaitingAck_; });
        if (closed_)
            return false;
        // Set before sending and cleared only by acknowledge, so it stays set after the last chunk
        // until that chunk's OKAY arrives.
        awaitingAck_ = true;
        lock.unlock();
        size_t size = std::min<size_t>(maxPayload_, data.size() - offset);
        if (!send_(A_WRTE, localId_, remoteId_, data.substr(offset, size))) {
            // Marks the stream closed so every other waiter returns as well.
            closedByPeer();
            return false;
        }
        offset += size;
    }
    return true;
}

bool AdbStream::awaitWritable()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return closed_ || !awaitingAck_; });
    return !closed_;
}

bool AdbStream::read(std::string& chunk)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return closed_ || !input_.empty(); });
    // Queued chunks are still handed out after close; only an empty queue ends reading.
    if (input_.empty())
        return false;
    chunk = std::move(input_.front());
    input_.pop_front();
    bool open = !closed_;
    lock.unlock();
    // Ready for the next packet only once this one is consumed.
    if (open)
        send_(A_OKAY, localId_, remoteId_, {});
    return true;
}

void AdbStream::close()
{
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return;
        closed_ = true;
    }
    changed_.notify_all();
    send_(A_CLSE, localId_, remoteId_, {});
}

void AdbStream::deliver(std::string data)
{
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return;
        input_.push_back(std::move(data));
    }
    changed_.notify_all();
}

void AdbStream::acknowledge()
{
    {
        std::lock_guard lock(mutex_);
        awaitingAck_ = false;
    }
    changed_.notify_all();
}

void AdbStream::closedByPeer()
{
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
}

bool AdbStream::isClosed()
{
    std::lock_guard lock(mutex_);
    return closed_;
}

}  // namespace phonesim
