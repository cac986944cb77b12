#ifndef HANDSET_READAHEAD_H
#define HANDSET_READAHEAD_H

#include <cstdint>
#include <deque>

#include "devlink/devlink.h"

namespace handset {

/* Reads a phone file from its start in chunks, keeping `depth` read
 * requests on the wire so the agent always has the next one when it
 * finishes an answer: the link never waits a round trip per chunk. Each
 * answer is taken in parts of the caller's choosing.
 *
 * Holds the file channel's lock from construction to destruction, so no
 * other exchange can come between the requests and their answers. The
 * destructor receives and drops what is still owed (the rest of an answer
 * begun, the answers not yet begun: after a failure or when the caller
 * stops early), leaving the channel in step. */
class ReadAhead {
public:
    ReadAhead(NetConnection *channel, const NFCFileRef *file, int64_t size, uint32_t chunk, int depth);
    ~ReadAhead();
    ReadAhead(const ReadAhead &) = delete;
    ReadAhead &operator=(const ReadAhead &) = delete;

    /* Begins the next chunk's answer: *count becomes the bytes it carries,
     * the chunk's full size unless the file ended early (0 when every
     * chunk was taken). 0 or the read's error code. */
    uint32_t Begin(uint32_t *count);
    /* Receives the next `count` bytes of the answer begun into `buffer`;
     * after its last part asks for another chunk. 0 or the error code. */
    uint32_t Receive(void *buffer, uint32_t count);

private:
    void Request();

    NetConnection *channel_;
    const NFCFileRef *file_;
    int64_t size_;
    uint32_t chunk_;
    int64_t requested_ = 0;      /* bytes asked for so far */
    std::deque<uint32_t> owed_;  /* counts of the reads not yet begun */
    NFCReadAnswer answer_{};     /* the answer begun */
};

} // namespace handset

#endif
