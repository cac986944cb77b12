// Client of the agent's file channel: open, read, write, tell, seek and close
// on phone files, each one request and its answer under the connection's lock.

#include "devlink/fileop.h"
#include "DevlinkTrace.h"
#include "devlink/memory.h"
#include "NetConnectionInternal.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using devlink::connectionError;
using devlink::setConnectionError;

// Holds the connection's mutex for one request and its answer, so exchanges from different threads
// cannot interleave on the stream. The destructor releases it on every return path.
class ExchangeLock {
public:
    explicit ExchangeLock(NetConnection *conn) : conn_(conn) { NetConnectionLock(conn_); }
    ~ExchangeLock() { NetConnectionUnlock(conn_); }
    ExchangeLock(const ExchangeLock &) = delete;
    ExchangeLock &operator=(const ExchangeLock &) = delete;

private:
    NetConnection *conn_;
};

// The error a failed transfer left in the connection (22 if, oddly, none).
uint32_t storedError(const NetConnection *conn) {
    const uint32_t error = connectionError(conn);
    return error != 0 ? error : 22u;
}

// Sends a header and its payload. False when the send was refused or short
// (the connection then holds the error).
bool sendRequest(NetConnection *conn, uint32_t command, const void *payload, uint32_t length,
                 bool withCrc) {
    // The checksum covers only the payload, not the header.
    const uint32_t crc = withCrc ? get_crc32(payload, length, 0) : 0;
    // Header and payload are joined into one buffer and handed to a single NetConnectionSend call.
    std::vector<unsigned char> packet(sizeof(PacketHeader) + length);
    const PacketHeader header = devlink::makeRequestHeader(command, length, crc);
    std::memcpy(packet.data(), &header, sizeof header);
    if (length != 0)
        std::memcpy(packet.data() + sizeof header, payload, length);
    return NetConnectionSend(conn, packet.data(), packet.size(), 0) == static_cast<ssize_t>(packet.size());
}

// Receives the answer header. 0, or the code the operation returns: the
// stored transfer error, or 0xE0000001 for a wrong magic (then stored too,
// because a stream out of step cannot be trusted again).
uint32_t receiveAnswerHeader(NetConnection *conn, PacketHeader *answer, const char *operation, int line) {
    // The operation name and line only tag the trace message.
    if (NetConnectionRecv(conn, answer, sizeof *answer, 0) != static_cast<ssize_t>(sizeof *answer)) {
        devlink::trace("NetConnectionRecv error in %s %d\n", operation, line);
        return storedError(conn);
    }
    if (answer->magic != DEVICEWIRE_MAGIC) {
        setConnectionError(conn, DEVLINK_ERR_BAD_MAGIC);
        return DEVLINK_ERR_BAD_MAGIC;
    }
    return 0;
}

// Receives a small checked answer payload (open, tell, seek): keeps its
// first `keepSize` bytes, drops the rest, and compares the checksum.
uint32_t receiveCheckedPayload(NetConnection *conn, const PacketHeader &answer, unsigned char *keep,
                               size_t keepSize) {
    uint32_t crc = 0;
    // Only the first keepSize bytes are kept, but receivePayload still reads and checksums the
    // whole announced length, so a longer answer than expected is fully drained.
    const size_t kept = answer.length < keepSize ? answer.length : keepSize;
    if (!devlink::receivePayload(conn, answer.length, keep, kept, &crc)) {
        devlink::trace("NFCPacket_Length_Error\n");
        return DEVLINK_ERR_SHORT_PAYLOAD;
    }
    // The checksum is compared only after draining, so a mismatch still leaves the stream in step.
    if (crc != answer.crc) {
        devlink::trace("NFCPacket_CRC32_Error\n");
        return DEVLINK_ERR_BAD_CRC;
    }
    return 0;
}

// A payload that arrived short leaves the stream out of step: the
// connection keeps the failure.
uint32_t shortPayload(NetConnection *conn) {
    // An earlier transfer error, if one is stored, is kept instead of being overwritten.
    if (connectionError(conn) == 0)
        setConnectionError(conn, DEVLINK_ERR_SHORT_PAYLOAD);
    return DEVLINK_ERR_SHORT_PAYLOAD;
}

// handle (u32), a 64-bit value, a 32-bit value: the read, write and seek requests.
void packHandleValueWord(unsigned char out[16], uint32_t handle, int64_t value, uint32_t word) {
    // Layout is a 4-byte handle, an 8-byte value and a 4-byte word, 16 bytes in all, each
    // little-endian.
    devlink::putU32(devlink::putI64(devlink::putU32(out, handle), value), word);
}

// Takes the connection lock itself. NFCFileRefSeek therefore calls it only after its own lock
// scope ends, because the default mutex set up in NetConnectionOpen is not recursive.
uint32_t tell(NetConnection *conn, const NFCFileRef *file, int64_t *position) {
    ExchangeLock lock(conn);
    if (const uint32_t error = connectionError(conn))
        return error;
    unsigned char payload[4];
    devlink::putU32(payload, file->handle);
    if (!sendRequest(conn, DEVICEWIRE_FILE_TELL, payload, sizeof payload, true))
        return storedError(conn);
    PacketHeader answer;
    if (const uint32_t error = receiveAnswerHeader(conn, &answer, "NFCFileRefTell", __LINE__))
        return error;
    unsigned char told[8] = {};
    if (const uint32_t error = receiveCheckedPayload(conn, answer, told, sizeof told))
        return error;
    // The result is checked only after the payload has been drained, so an error answer leaves the
    // stream in step.
    if (answer.result != 0)
        return answer.result;
    // A zero result with fewer than 8 payload bytes is refused rather than reporting the zeroed
    // rest as a position.
    if (answer.length < sizeof told)
        return DEVLINK_ERR_SHORT_PAYLOAD;
    *position = devlink::getI64(told);
    return 0;
}

} // namespace

uint32_t NFCFileRefOpen(NetConnection *conn, const char *path, const char *mode, NFCFileRef **out) {
    // *out is cleared first, so the caller sees null on every failure.
    if (out != nullptr)
        *out = nullptr;
    if (conn == nullptr || path == nullptr || mode == nullptr || out == nullptr)
        return 22u;
    ExchangeLock lock(conn);
    if (const uint32_t error = connectionError(conn))
        return error;

    const size_t pathLength = std::strlen(path);
    const size_t modeLength = std::strlen(mode);
    // The payload is the path, a NUL, the mode and a NUL. The vector starts zeroed, so both
    // terminators are already in place. Example: path "a" with mode "r" gives 4 bytes.
    std::vector<unsigned char> payload(pathLength + 1 + modeLength + 1, 0);
    std::memcpy(payload.data(), path, pathLength);
    std::memcpy(payload.data() + pathLength + 1, mode, modeLength);
    if (!sendRequest(conn, DEVICEWIRE_FILE_OPEN, payload.data(), static_cast<uint32_t>(payload.size()), true))
        return storedError(conn);

    PacketHeader answer;
    if (const uint32_t error = receiveAnswerHeader(conn, &answer, "NFCFileRefOpen", __LINE__))
        return error;
    if (answer.result != 0) {
        devlink::trace("NFCFileRefOpen(%s) %s\n", path, std::strerror(static_cast<int>(answer.result)));
        return answer.result;
    }
    unsigned char handle[4] = {};
    if (const uint32_t error = receiveCheckedPayload(conn, answer, handle, sizeof handle))
        return error;
    if (answer.length < sizeof handle) {
        devlink::trace("NFCPacket_Length_Error\n");
        return DEVLINK_ERR_SHORT_PAYLOAD;
    }
    auto *file = static_cast<NFCFileRef *>(DevlinkMalloc(sizeof(NFCFileRef)));
    if (file == nullptr)
        return 12u; // ENOMEM; the phone file stays open until the connection ends
    file->handle = devlink::getU32(handle);
    file->position = 0;
    *out = file;
    return 0;
}

// Sends only the request, with no checksum and without taking the lock. A caller that pairs it
// with the receive calls must hold the connection's lock across all of them, as NFCFileRefRead
// does.
uint32_t NFCFileRefSendRead(NetConnection *conn, const NFCFileRef *file, int64_t position, uint32_t count) {
    if (conn == nullptr || file == nullptr)
        return 22u;
    if (const uint32_t error = connectionError(conn))
        return error;
    unsigned char payload[16];
    packHandleValueWord(payload, file->handle, position, count);
    if (!sendRequest(conn, DEVICEWIRE_FILE_READ, payload, sizeof payload, false))
        return storedError(conn);
    return 0;
}

uint32_t NFCFileRefReceiveReadBegin(NetConnection *conn, uint32_t asked, NFCReadAnswer *answer) {
    if (conn == nullptr || answer == nullptr)
        return 22u;
    *answer = NFCReadAnswer{};
    if (const uint32_t error = connectionError(conn))
        return error;
    PacketHeader header;
    if (const uint32_t error = receiveAnswerHeader(conn, &header, "NFCFileRefRead", __LINE__))
        return error;
    // Even an error answer has its payload drained before the result is returned, so the next
    // header lines up.
    if (header.result != 0) {
        if (!devlink::receivePayload(conn, header.length, nullptr, 0, nullptr))
            return shortPayload(conn);
        return header.result;
    }
    // Never more than asked lands in the caller's buffer; an answer that
    // carries more is cut and its rest drained, so the stream stays in step.
    answer->left = header.length < asked ? header.length : asked;
    answer->surplus = header.length - answer->left;
    // Nothing was asked but bytes arrived, and no part call would follow for zero bytes, so the
    // surplus is drained now. Examples: asked 0 with length 50 gives left 0 and surplus 50; asked
    // 100 with length 150 gives left 100 and surplus 50.
    if (answer->left == 0 && answer->surplus != 0)
        return NFCFileRefReceiveReadPart(conn, answer, nullptr, 0);
    return 0;
}

// May be called several times, each call taking at most answer->left bytes; a null buffer reads
// and drops them. Once the last asked byte is taken, the surplus is drained, so the next answer
// header lines up.
uint32_t NFCFileRefReceiveReadPart(NetConnection *conn, NFCReadAnswer *answer, void *buffer, uint32_t count) {
    if (conn == nullptr || answer == nullptr || count > answer->left)
        return 22u;
    if (const uint32_t error = connectionError(conn))
        return error;
    if (!devlink::receivePayload(conn, count, buffer, buffer != nullptr ? count : 0, nullptr))
        return shortPayload(conn);
    answer->left -= count;
    if (answer->left == 0 && answer->surplus != 0) {
        const uint32_t surplus = answer->surplus;
        answer->surplus = 0;
        if (!devlink::receivePayload(conn, surplus, nullptr, 0, nullptr))
            return shortPayload(conn);
    }
    return 0;
}

uint32_t NFCFileRefReceiveRead(NetConnection *conn, void *buffer, uint32_t *count) {
    if (conn == nullptr || count == nullptr || (buffer == nullptr && *count != 0))
        return 22u;
    NFCReadAnswer answer;
    if (const uint32_t error = NFCFileRefReceiveReadBegin(conn, *count, &answer))
        return error;
    // Takes all the answer delivers in one part, so *count reports the bytes that arrived, which
    // may be fewer than asked.
    const uint32_t taken = answer.left;
    if (const uint32_t error = NFCFileRefReceiveReadPart(conn, &answer, buffer, taken))
        return error;
    *count = taken;
    return 0;
}

uint32_t NFCFileRefRead(NetConnection *conn, NFCFileRef *file, void *buffer, uint32_t *count) {
    if (conn == nullptr || file == nullptr || count == nullptr || (buffer == nullptr && *count != 0))
        return 22u;
    // Holds the lock across the request and its answer, and reads from the file's own tracked
    // position.
    ExchangeLock lock(conn);
    if (const uint32_t error = NFCFileRefSendRead(conn, file, file->position, *count))
        return error;
    if (const uint32_t error = NFCFileRefReceiveRead(conn, buffer, count))
        return error;
    // The position advances by the bytes received, not by the bytes asked.
    file->position += *count;
    return 0;
}

uint32_t NFCFileRefWrite(NetConnection *conn, NFCFileRef *file, const void *bytes, uint32_t count) {
    if (conn == nullptr || file == nullptr || (bytes == nullptr && count != 0))
        return 22u;
    if (count > UINT32_MAX - 16u)
        return 27u; // EFBIG: the length field cannot announce it
    ExchangeLock lock(conn);
    if (const uint32_t error = connectionError(conn))
        return error;

    unsigned char head[sizeof(PacketHeader) + 16];
    // The announced length counts the 16-byte prefix plus the data. Writes carry no checksum.
    const PacketHeader header = devlink::makeRequestHeader(DEVICEWIRE_FILE_WRITE, 16u + count, 0);
    std::memcpy(head, &header, sizeof header);
    packHandleValueWord(head + sizeof header, file->handle, file->position, count);
    // The header and prefix go in one send and the data in a second, so the data is never copied
    // into a combined buffer.
    if (NetConnectionSend(conn, head, sizeof head, 0) != static_cast<ssize_t>(sizeof head))
        return storedError(conn);
    if (count != 0 && NetConnectionSend(conn, bytes, count, 0) != static_cast<ssize_t>(count))
        return storedError(conn);

    PacketHeader answer;
    if (const uint32_t error = receiveAnswerHeader(conn, &answer, "NFCFileRefWrite", __LINE__))
        return error;
    if (answer.result != 0)
        return answer.result;
    // On a zero result the position advances by the full count.
    file->position += count;
    return 0;
}

uint32_t NFCFileRefTell(NetConnection *conn, NFCFileRef *file, int64_t *position) {
    if (conn == nullptr || file == nullptr || position == nullptr)
        return 22u;
    return tell(conn, file, position);
}

uint32_t NFCFileRefSeek(NetConnection *conn, NFCFileRef *file, int64_t offset, uint32_t origin) {
    if (conn == nullptr || file == nullptr)
        return 22u;
    {
        ExchangeLock lock(conn);
        if (const uint32_t error = connectionError(conn))
            return error;
        unsigned char payload[16];
        packHandleValueWord(payload, file->handle, offset, origin);
        if (!sendRequest(conn, DEVICEWIRE_FILE_SEEK, payload, sizeof payload, true))
            return storedError(conn);
        PacketHeader answer;
        if (const uint32_t error = receiveAnswerHeader(conn, &answer, "NFCFileRefSeek", __LINE__))
            return error;
        // The seek answer's payload is drained and checksummed, but none of it is kept.
        if (const uint32_t error = receiveCheckedPayload(conn, answer, nullptr, 0))
            return error;
        if (answer.result != 0)
            return answer.result;
    }
    // The lock is released between the seek and the tell exchanges.
    int64_t told = 0;
    // When the tell fails, the requested offset becomes the position, and the seek still reports
    // success.
    file->position = tell(conn, file, &told) == 0 ? told : offset;
    return 0;
}

// The record is freed in every case, including a stored error or a failed close exchange, so the
// caller must not use file afterwards.
uint32_t NFCFileRefClose(NetConnection *conn, NFCFileRef *file) {
    if (file == nullptr)
        return 22u;
    if (conn == nullptr) {
        DevlinkFree(file);
        return 22u;
    }
    uint32_t result = 0;
    {
        ExchangeLock lock(conn);
        // With a stored error, no close request is sent and that error is returned.
        result = connectionError(conn);
        if (result == 0) {
            unsigned char payload[4];
            devlink::putU32(payload, file->handle);
            PacketHeader answer;
            if (!sendRequest(conn, DEVICEWIRE_FILE_CLOSE, payload, sizeof payload, true))
                result = storedError(conn);
            else if (uint32_t error = receiveAnswerHeader(conn, &answer, "NFCFileRefClose", __LINE__))
                result = error;
            else
                result = answer.result;
        }
    }
    DevlinkFree(file);
    return result;
}

uint32_t NFCFileRefDelete(NetConnection *, const char *, int *) { return 0; }
