/*
 * Pipelines chunked reads of a phone file over a locked channel. The constructor sends up to depth
 * requests, Begin starts the oldest owed answer and Receive drains it in parts. Each fully drained
 * answer triggers one more request, until the whole size has been asked for.
 */
#include "ReadAhead.h"

#include <algorithm>

namespace handset {

ReadAhead::ReadAhead(NetConnection *channel, const NFCFileRef *file, int64_t size, uint32_t chunk, int depth)
    : channel_(channel), file_(file), size_(size), chunk_(chunk)
{
    NetConnectionLock(channel_);
    for (int i = 0; i < depth; i++)
        Request();
}

ReadAhead::~ReadAhead()
{
    /* A failed connection refuses at once; a healthy one still owes these. */
    if (answer_.left != 0)
        NFCFileRefReceiveReadPart(channel_, &answer_, nullptr, answer_.left);
    for (; !owed_.empty(); owed_.pop_front()) {
        uint32_t none = 0;
        NFCFileRefReceiveRead(channel_, nullptr, &none);
    }
    NetConnectionUnlock(channel_);
}

void ReadAhead::Request()
{
    // Once the whole size has been requested, further calls do nothing. For example, 40 MiB in 16
    // MiB chunks sends 16, 16, then 8.
    if (requested_ >= size_)
        return;
    uint32_t count = static_cast<uint32_t>(std::min<int64_t>(chunk_, size_ - requested_));
    /* A refused send leaves its error in the connection; the next receive
     * reports it. */
    NFCFileRefSendRead(channel_, file_, requested_, count);
    owed_.push_back(count);
    requested_ += count;
}

uint32_t ReadAhead::Begin(uint32_t *count)
{
    *count = 0;
    if (owed_.empty())
        return 0;
    const uint32_t asked = owed_.front();
    owed_.pop_front();
    const uint32_t r = NFCFileRefReceiveReadBegin(channel_, asked, &answer_);
    if (r == 0)
        *count = answer_.left;
    // An empty answer is already finished, so its replacement request goes out here rather than in
    // Receive.
    if (r == 0 && answer_.left == 0)
        Request();
    return r;
}

uint32_t ReadAhead::Receive(void *buffer, uint32_t count)
{
    const uint32_t r = NFCFileRefReceiveReadPart(channel_, &answer_, buffer, count);
    if (r == 0 && answer_.left == 0)
        Request();
    return r;
}

} // namespace handset
