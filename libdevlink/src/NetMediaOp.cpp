// Client of the agent's media catalogue: list, add and delete requests on
// the media channel. One thread at a time uses the channel, so these
// requests do not take the connection's lock.

#include "devlink/mediaop.h"
#include "DevlinkTrace.h"
#include "NetConnectionInternal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

using devlink::connectionError;

// Returns the connection's recorded error, or 22 when none was recorded, so a failed send or
// receive never comes back as 0.
uint32_t storedError(const NetConnection *conn) {
    const uint32_t error = connectionError(conn);
    return error != 0 ? error : 22u;
}

// Receives `length` bytes, growing the buffer only as bytes arrive, so a
// header announcing a huge listing costs no more memory than was sent.
bool receiveListing(NetConnection *conn, uint32_t length, std::vector<unsigned char> &out) {
    // Caps each receive at 1 MiB. For a 2.5 MiB listing the buffer grows to 1 MiB, then 2 MiB,
    // then 2.5 MiB, each time just before that piece is read.
    constexpr size_t kPiece = 1u << 20;
    out.clear();
    while (out.size() < length) {
        const size_t piece = std::min<size_t>(kPiece, length - out.size());
        const size_t at = out.size();
        out.resize(at + piece);
        // A short or failed receive stops at once. `out` has already been resized to include the
        // unfilled piece, so its contents must not be used when this returns false.
        if (NetConnectionRecv(conn, out.data() + at, piece, 0) != static_cast<ssize_t>(piece))
            return false;
    }
    return true;
}

// Sends a header-only request, checks the answer header's magic and result, then reads
// `answer.length` payload bytes and parses them into the bean list at `head`. On any failure
// `*count` is left untouched. `operation` only labels trace lines.
uint32_t list(NetConnection *conn, uint32_t command, MediaBean *head, uint32_t *count, const char *operation) {
    if (conn == nullptr || head == nullptr || count == nullptr)
        return 22u;
    // A connection that already failed is not used again; its stored error is returned before
    // anything is sent.
    if (const uint32_t error = connectionError(conn))
        return error;
    const PacketHeader request = devlink::makeRequestHeader(command, 0, 0);
    if (NetConnectionSend(conn, &request, sizeof request, 0) != static_cast<ssize_t>(sizeof request))
        return storedError(conn);
    PacketHeader answer;
    if (NetConnectionRecv(conn, &answer, sizeof answer, 0) != static_cast<ssize_t>(sizeof answer)) {
        devlink::trace("NetConnectionRecv error in %s %d\n", operation, __LINE__);
        return storedError(conn);
    }
    if (answer.magic != DEVICEWIRE_MAGIC)
        return DEVLINK_ERR_BAD_MAGIC;
    // A nonzero agent result is passed back as it is, and the listing payload that may follow is
    // not read.
    if (answer.result != 0)
        return answer.result;
    std::vector<unsigned char> listing;
    try {
        if (!receiveListing(conn, answer.length, listing)) {
            devlink::trace("NetConnectionRecv error in %s %d\n", operation, __LINE__);
            return DEVLINK_ERR_SHORT_PAYLOAD;
        }
    } catch (const std::bad_alloc &) {
        // Only the growth of the listing buffer is covered here; a header announcing more than can
        // be allocated ends in 12 instead of throwing out of this C-style entry point.
        return 12u; // ENOMEM
    }
    *count = static_cast<uint32_t>(ParseMediaBeanFromBytes(head, listing.data(), listing.size()));
    return 0;
}

// Header and path are sent as one buffer by a single send. The answer is a header only, and its
// result field is the call's result, so 0 means the agent accepted the change.
uint32_t changeIndex(NetConnection *conn, uint32_t command, const char *path) {
    if (conn == nullptr || path == nullptr)
        return 22u;
    if (const uint32_t error = connectionError(conn))
        return error;
    const size_t length = std::strlen(path); // sent without its NUL
    // One contiguous packet: the header, then exactly `length` path bytes, matching the length
    // carried in the header.
    std::vector<unsigned char> packet(sizeof(PacketHeader) + length);
    const PacketHeader request = devlink::makeRequestHeader(command, static_cast<uint32_t>(length), 0);
    std::memcpy(packet.data(), &request, sizeof request);
    std::memcpy(packet.data() + sizeof request, path, length);
    if (NetConnectionSend(conn, packet.data(), packet.size(), 0) != static_cast<ssize_t>(packet.size()))
        return storedError(conn);
    PacketHeader answer;
    if (NetConnectionRecv(conn, &answer, sizeof answer, 0) != static_cast<ssize_t>(sizeof answer))
        return storedError(conn);
    if (answer.magic != DEVICEWIRE_MAGIC)
        return DEVLINK_ERR_BAD_MAGIC;
    return answer.result;
}

} // namespace

// The three listing entry points differ only in the wire command and the label used in trace
// lines.
uint32_t NMCListImages(NetConnection *conn, MediaBean *head, uint32_t *count) {
    return list(conn, DEVICEWIRE_IMAGE_LIST, head, count, "NMCListImages");
}
uint32_t NMCListMusics(NetConnection *conn, MediaBean *head, uint32_t *count) {
    return list(conn, DEVICEWIRE_MUSIC_LIST, head, count, "NMCListMusics");
}
uint32_t NMCListVideo(NetConnection *conn, MediaBean *head, uint32_t *count) {
    return list(conn, DEVICEWIRE_VIDEO_LIST, head, count, "NMCListVideo");
}

// Each add or delete entry point maps to exactly one wire command.
uint32_t NMCAddImage(NetConnection *conn, const char *path) { return changeIndex(conn, DEVICEWIRE_IMAGE_ADD, path); }
uint32_t NMCAddMusic(NetConnection *conn, const char *path) { return changeIndex(conn, DEVICEWIRE_MUSIC_ADD, path); }
uint32_t NMCAddIVideo(NetConnection *conn, const char *path) { return changeIndex(conn, DEVICEWIRE_VIDEO_ADD, path); }
uint32_t NMCDelImage(NetConnection *conn, const char *path) { return changeIndex(conn, DEVICEWIRE_IMAGE_DELETE, path); }
uint32_t NMCDelMusic(NetConnection *conn, const char *path) { return changeIndex(conn, DEVICEWIRE_MUSIC_DELETE, path); }
uint32_t NMCDelIVideo(NetConnection *conn, const char *path) { return changeIndex(conn, DEVICEWIRE_VIDEO_DELETE, path); }
