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
    for (; !owed_.empty(); owed_.pop_front()) {
        uint32_t none = 0;
        NFCFileRefReceiveRead(channel_, nullptr, &none);
    }
    NetConnectionUnlock(channel_);
}

void ReadAhead::Request()
{
    if (requested_ >= size_)
        return;
    uint32_t count = static_cast<uint32_t>(std::min<int64_t>(chunk_, size_ - requested_));
    /* A refused send leaves its error in the connection; the next receive
     * reports it. */
    NFCFileRefSendRead(channel_, file_, requested_, count);
    owed_.push_back(count);
    requested_ += count;
}

uint32_t ReadAhead::Next(void *buffer, uint32_t *count)
{
    if (owed_.empty()) {
        *count = 0;
        return 0;
    }
    uint32_t received = owed_.front();
    owed_.pop_front();
    uint32_t r = NFCFileRefReceiveRead(channel_, buffer, &received);
    *count = r == 0 ? received : 0;
    if (r == 0)
        Request();
    return r;
}

} // namespace handset
