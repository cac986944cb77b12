#ifndef HANDSET_READAHEAD_H
#define HANDSET_READAHEAD_H

#include <cstdint>
#include <deque>

#include "devlink/devlink.h"

namespace handset {

/* Reads a phone file from its start in chunks, keeping `depth` read
 * requests on the wire so the agent always has the next one when it
 * finishes an answer: the link never waits a round trip per chunk.
 *
 * Holds the file channel's lock from construction to destruction, so no
 * other exchange can come between the requests and their answers. The
 * destructor receives and drops the answers still owed (after a failure or
 * when the caller stops early), leaving the channel in step. */
class ReadAhead {
public:
    ReadAhead(NetConnection *channel, const NFCFileRef *file, int64_t size, uint32_t chunk, int depth);
    ~ReadAhead();
    ReadAhead(const ReadAhead &) = delete;
    ReadAhead &operator=(const ReadAhead &) = delete;

    /* Receives the next chunk into `buffer` (room for one chunk) and asks
     * for another. *count becomes the bytes received: the chunk's full
     * size unless the file ended early. 0 or the read's error code. */
    uint32_t Next(void *buffer, uint32_t *count);

private:
    void Request();

    NetConnection *channel_;
    const NFCFileRef *file_;
    int64_t size_;
    uint32_t chunk_;
    int64_t requested_ = 0;      /* bytes asked for so far */
    std::deque<uint32_t> owed_;  /* counts of the reads not yet answered */
};

} // namespace handset

#endif
