#ifndef AGENT_REQUESTHANDLER_H
#define AGENT_REQUESTHANDLER_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "MediaCatalogue.h"
#include "PhonePath.h"

namespace agent {

// A connection's bytes: a socket in the agent, a buffer in tests and fuzzing.
class ByteStream {
public:
    virtual ~ByteStream() = default;
    // Exactly `count` bytes, or false when the stream ended or failed.
    virtual bool readExact(void *out, size_t count) = 0;
    // Both parts, in order; false when the peer is gone.
    virtual bool write(const void *first, size_t firstCount, const void *second = nullptr,
                       size_t secondCount = 0) = 0;
    // Sends `count` bytes of the open file `fd` from `position` without
    // copying them through the agent's memory. The bytes sent: fewer when
    // the file ended or failed first; kPeerGone; or kCannotSendFiles from a
    // stream that cannot (the caller then reads and writes).
    static constexpr long long kPeerGone = -1;
    static constexpr long long kCannotSendFiles = -2;
    virtual long long sendFile(int fd, int64_t position, size_t count) {
        (void)fd, (void)position, (void)count;
        return kCannotSendFiles;
    }
};

enum class Channel { Files, Media };

// What all connections share.
struct AgentContext {
    explicit AgentContext(const std::string &hostRoot) : root(hostRoot), catalogue(root) {}
    PhoneRoot root;
    MediaCatalogue catalogue;
};

// Answers requests from `stream` until it ends or a request is malformed
// (wrong magic, a length that does not fit the command or is beyond the
// limits, a text without its NUL, an unknown command); then returns, and
// the caller closes that connection. Phone-side failures (missing file,
// permission, bad handle) are answered with their errno and the
// connection goes on. Returns a short reason for the log.
const char *serveConnection(ByteStream &stream, Channel channel, AgentContext &context);

} // namespace agent

#endif
