#include "RequestHandler.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "FileService.h"
#include "Wire.h"

namespace agent {
namespace {

// Request payload limits: anything larger is no request of ours.
constexpr uint32_t kMaxPathPayload = 16 * 1024;     // open: path, NUL, mode, NUL
constexpr uint32_t kMaxMediaPath = 4096;            // add, delete: one phone path
constexpr uint32_t kMaxWriteData = 64u << 20;       // one write request's data
// Read answers and write data move in pieces of this size, so a request
// holds one piece, not its whole data.
constexpr uint32_t kPiece = 1u << 20;

// The ping answer: the bytes 00 00 00 01.
constexpr unsigned char kPingAnswer[4] = {0, 0, 0, 1};

// Reads a payload, growing the buffer only as bytes arrive.
bool readPayload(ByteStream &stream, uint32_t length, std::string &out) {
    out.clear();
    while (out.size() < length) {
        const size_t piece = std::min<size_t>(kPiece, length - out.size());
        const size_t at = out.size();
        out.resize(at + piece);
        if (!stream.readExact(out.data() + at, piece))
            return false;
    }
    return true;
}

// Reads and drops a payload.
bool skipPayload(ByteStream &stream, uint64_t length) {
    unsigned char scrap[64 * 1024];
    for (uint64_t done = 0; done < length;) {
        const auto piece = static_cast<size_t>(std::min<uint64_t>(sizeof scrap, length - done));
        if (!stream.readExact(scrap, piece))
            return false;
        done += piece;
    }
    return true;
}

bool answer(ByteStream &stream, uint32_t command, int result, const std::string &payload = std::string(),
            bool withCrc = true) {
    const Header header = makeHeader(command, static_cast<uint32_t>(payload.size()),
                                     withCrc ? crc32(payload.data(), payload.size()) : 0,
                                     static_cast<uint32_t>(result));
    unsigned char bytes[kHeaderSize];
    encodeHeader(header, bytes);
    return stream.write(bytes, sizeof bytes, payload.data(), payload.size());
}

std::string i64Payload(int64_t value) {
    std::string out;
    appendI64(out, value);
    return out;
}

// One connection's state and its request loop.
class Session {
public:
    Session(ByteStream &stream, Channel channel, AgentContext &context)
        : stream_(stream), channel_(channel), context_(context), files_(context.root) {}

    const char *run() {
        for (;;) {
            unsigned char bytes[kHeaderSize];
            if (!stream_.readExact(bytes, sizeof bytes))
                return "closed by peer";
            const Header request = decodeHeader(bytes);
            if (request.magic != kMagic)
                return "wrong magic";
            const char *failure = channel_ == Channel::Files ? fileRequest(request) : mediaRequest(request);
            if (failure != nullptr)
                return failure;
        }
    }

private:
    const char *ping(const Header &request) {
        if (request.length != 0)
            return "malformed ping";
        return stream_.write(kPingAnswer, sizeof kPingAnswer) ? nullptr : "peer gone";
    }

    // Reads a fixed-size request payload; false (malformed) when the length differs.
    bool fixedPayload(const Header &request, uint32_t size) {
        return request.length == size && readPayload(stream_, size, payload_);
    }

    const char *fileRequest(const Header &request) {
        const auto *p = reinterpret_cast<const unsigned char *>(payload_.data());
        switch (request.command) {
        case kPing:
            return ping(request);
        case kFileOpen: {
            if (request.length > kMaxPathPayload) { // no path of this length can be opened
                if (!skipPayload(stream_, request.length))
                    return "malformed open";
                return answered(answer(stream_, request.command, ENAMETOOLONG));
            }
            if (!readPayload(stream_, request.length, payload_))
                return "malformed open";
            const size_t pathEnd = payload_.find('\0');
            const size_t modeEnd = pathEnd == std::string::npos ? pathEnd : payload_.find('\0', pathEnd + 1);
            if (modeEnd == std::string::npos)
                return "open texts without NUL";
            if (!crcMatches(request))
                return answered(answer(stream_, request.command, EBADMSG));
            uint32_t handle = 0;
            const int rc = files_.open(payload_.substr(0, pathEnd), payload_.substr(pathEnd + 1, modeEnd - pathEnd - 1), &handle);
            std::string out;
            if (rc == 0)
                appendU32(out, handle);
            return answered(answer(stream_, request.command, rc, out));
        }
        case kFileClose:
            if (!fixedPayload(request, 4))
                return "malformed close";
            p = reinterpret_cast<const unsigned char *>(payload_.data());
            if (!crcMatches(request))
                return answered(answer(stream_, request.command, EBADMSG));
            return answered(answer(stream_, request.command, files_.close(getU32(p))));
        case kFileRead: {
            if (!fixedPayload(request, 16))
                return "malformed read";
            p = reinterpret_cast<const unsigned char *>(payload_.data());
            return streamRead(request.command, getU32(p), getI64(p + 4), getU32(p + 12));
        }
        case kFileWrite: {
            if (request.length < 16 || request.length - 16 > kMaxWriteData || !readPayload(stream_, 16, payload_))
                return "malformed write";
            p = reinterpret_cast<const unsigned char *>(payload_.data());
            const uint32_t count = getU32(p + 12);
            if (count != request.length - 16)
                return "write count differs from its length";
            return streamWrite(request.command, getU32(p), getI64(p + 4), count);
        }
        case kFileTell: {
            if (!fixedPayload(request, 4))
                return "malformed tell";
            p = reinterpret_cast<const unsigned char *>(payload_.data());
            if (!crcMatches(request))
                return answered(answer(stream_, request.command, EBADMSG));
            int64_t position = 0;
            const int rc = files_.tell(getU32(p), &position);
            return answered(answer(stream_, request.command, rc, rc == 0 ? i64Payload(position) : std::string()));
        }
        case kFileSeek: {
            if (!fixedPayload(request, 16))
                return "malformed seek";
            p = reinterpret_cast<const unsigned char *>(payload_.data());
            if (!crcMatches(request))
                return answered(answer(stream_, request.command, EBADMSG));
            int64_t position = 0;
            const int rc = files_.seek(getU32(p), getI64(p + 4), getU32(p + 12), &position);
            return answered(answer(stream_, request.command, rc, rc == 0 ? i64Payload(position) : std::string()));
        }
        default:
            return "unknown command";
        }
    }

    const char *mediaRequest(const Header &request) {
        MediaType type;
        enum { List, Add, Delete } action;
        switch (request.command) {
        case kPing: return ping(request);
        case kMusicList: type = kMediaAudio; action = List; break;
        case kMusicAdd: type = kMediaAudio; action = Add; break;
        case kMusicDelete: type = kMediaAudio; action = Delete; break;
        case kImageList: type = kMediaImage; action = List; break;
        case kImageAdd: type = kMediaImage; action = Add; break;
        case kImageDelete: type = kMediaImage; action = Delete; break;
        case kVideoList: type = kMediaVideo; action = List; break;
        case kVideoAdd: type = kMediaVideo; action = Add; break;
        case kVideoDelete: type = kMediaVideo; action = Delete; break;
        default: return "unknown command";
        }
        if (action == List) {
            if (request.length != 0)
                return "malformed list";
            return answered(answer(stream_, request.command, 0, context_.catalogue.listing(type), false));
        }
        // Add and delete carry the phone path without its NUL.
        if (request.length == 0)
            return answered(answer(stream_, request.command, EINVAL));
        if (request.length > kMaxMediaPath || !readPayload(stream_, request.length, payload_))
            return "malformed media path";
        if (payload_.find('\0') != std::string::npos)
            return "NUL inside a media path";
        const int rc = action == Add ? context_.catalogue.add(type, payload_) : context_.catalogue.remove(type, payload_);
        return answered(answer(stream_, request.command, rc));
    }

    // A read answer goes out in pieces as they are read, so sending starts
    // at once and the agent holds one piece, not the whole answer. Its
    // length comes from the file's size; a file that shrinks after the
    // header went out cannot be answered truthfully, so the connection is
    // closed (the host sees a short payload, never wrong bytes).
    const char *streamRead(uint32_t command, uint32_t handle, int64_t position, uint32_t count) {
        uint64_t length = 0;
        int rc = files_.readableBytes(handle, position, count, &length);
        if (rc == 0)
            rc = files_.read(handle, position, static_cast<uint32_t>(std::min<uint64_t>(kPiece, length)), data_);
        if (rc != 0)
            return answered(answer(stream_, command, rc, std::string(), false));
        if (data_.size() < std::min<uint64_t>(kPiece, length))
            length = data_.size(); // shrank before the answer began
        const Header header = makeHeader(command, static_cast<uint32_t>(length));
        unsigned char bytes[kHeaderSize];
        encodeHeader(header, bytes);
        if (!stream_.write(bytes, sizeof bytes, data_.data(), data_.size()))
            return "peer gone";
        for (uint64_t done = data_.size(); done < length;) {
            const auto piece = static_cast<uint32_t>(std::min<uint64_t>(kPiece, length - done));
            const int64_t at = position + static_cast<int64_t>(done);
            // Straight from the file where the stream can: one copy less.
            const long long sent = stream_.sendFile(files_.descriptorOf(handle), at, piece);
            if (sent == ByteStream::kPeerGone)
                return "peer gone";
            if (sent == ByteStream::kCannotSendFiles) {
                if (files_.read(handle, at, piece, data_) != 0 || data_.size() != piece)
                    return "file shrank during a read";
                if (!stream_.write(data_.data(), data_.size()))
                    return "peer gone";
            } else if (sent != piece) {
                return "file shrank during a read";
            }
            done += piece;
        }
        return nullptr;
    }

    // A write's data is written piece by piece as it arrives. After a
    // failure the rest is still received (and dropped) to keep the
    // connection in step, and the answer carries the failure. A connection
    // that ends in the middle leaves the pieces before it written.
    const char *streamWrite(uint32_t command, uint32_t handle, int64_t position, uint32_t count) {
        int rc = position > INT64_MAX - static_cast<int64_t>(count) ? EFBIG : 0;
        uint32_t done = 0;
        do { // at least once: an empty write still checks its handle and position
            const uint32_t piece = std::min(kPiece, count - done);
            data_.resize(piece);
            if (!stream_.readExact(data_.data(), piece))
                return "malformed write";
            if (rc == 0)
                rc = files_.write(handle, position + done, reinterpret_cast<const unsigned char *>(data_.data()), piece);
            done += piece;
        } while (done < count);
        return answered(answer(stream_, command, rc));
    }

    bool crcMatches(const Header &request) const {
        return crc32(payload_.data(), payload_.size()) == request.crc;
    }

    static const char *answered(bool written) { return written ? nullptr : "peer gone"; }

    ByteStream &stream_;
    Channel channel_;
    AgentContext &context_;
    FileService files_;
    std::string payload_; // the current request's payload
    std::string data_;    // a piece of the current read answer or write data
};

} // namespace

const char *serveConnection(ByteStream &stream, Channel channel, AgentContext &context) {
    Session session(stream, channel, context);
    return session.run();
}

} // namespace agent
