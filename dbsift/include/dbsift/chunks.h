// The records the analyses deliver. Chunks are shared (std::shared_ptr):
// the analysis keeps them in its `datas` and hands the same object to the
// callback again each time it grows.
#ifndef DBSIFT_CHUNKS_H
#define DBSIFT_CHUNKS_H

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbsift/export.h"

namespace dbsift {

// Whole seconds since 1970-01-01 UTC.
using Date = std::chrono::sys_seconds;

class DBSIFT_API Chunk {
public:
    virtual ~Chunk();
    bool isDeleted = false;
};
using ChunkPtr = std::shared_ptr<Chunk>;
using ChunkList = std::vector<ChunkPtr>;

// Kinds of a contact address entry.
enum AddressType { kAddressPhone = 0, kAddressEmail = 1 };

// One "addressInfo" entry: "key_contactd_address", "key_contactd_type",
// "key_contactd_label".
struct AddressEntry {
    std::string address;
    int type = kAddressPhone;
    std::optional<std::string> label;
};

class DBSIFT_API ContactChunk : public Chunk {
public:
    int64_t contactID = 0;
    std::optional<std::string> name;
    std::vector<AddressEntry> addressInfo;

    size_t infoCount() const { return addressInfo.size(); }
    // Out of range: nullopt, -1 and nullopt.
    std::optional<std::string> address(size_t index) const;
    int addressType(size_t index) const;
    std::optional<std::string> label(size_t index) const;
};
using ContactChunkPtr = std::shared_ptr<ContactChunk>;

// Call types as delivered in callFlags.
enum CallFlags { kCallOther = -1, kCallIncoming = 0, kCallOutgoing = 1, kCallMissed = 2 };

class DBSIFT_API callChunk : public Chunk {
public:
    std::vector<std::string> names;
    std::optional<std::string> number;
    std::optional<Date> date;
    int callFlags = kCallOther;
    uint64_t duration = 0;  // milliseconds
};
using CallChunkPtr = std::shared_ptr<callChunk>;

// Message directions ("key_message_direction_type").
enum MessageDirection { kDirectionOther = -1, kDirectionReceived = 0, kDirectionSent = 1, kDirectionQueued = 2 };

// One "contexts" entry. Each field is one key of the message dictionary:
// "key_message_datetime", "key_message_direction_type",
// "key_message_context_type", "key_message_context". A missing key is
// nullopt.
struct MessageContext {
    std::optional<Date> datetime;
    std::optional<int> directionType;
    std::optional<int> contextType;
    std::optional<std::string> context;
};

class DBSIFT_API MessageChunk : public Chunk {
public:
    std::optional<std::string> title;
    std::vector<std::string> names;
    std::vector<std::string> numbers;
    std::vector<MessageContext> contexts;
    int64_t sessionID = 0;

    size_t contextsCount() const { return contexts.size(); }
    // Out of range or missing key: nullopt, or -1 for the numbers.
    std::optional<Date> datetime(size_t index) const;
    int msgDirectionType(size_t index) const;
    int msgContextType(size_t index) const;
    std::optional<std::string> msgContext(size_t index) const;
};
using MessageChunkPtr = std::shared_ptr<MessageChunk>;

}  // namespace dbsift

#endif
