// Decoding of the agent's media listing into a chain of MediaBean records.

#include "devlink/mediaop.h"
#include "devlink/memory.h"
#include "NetConnectionInternal.h"

#include <cstring>

namespace {

// A bounded reader over the listing: every step checks what remains, so a
// cut record or a text without its NUL simply ends the decoding.
class ListingReader {
public:
    // Reading starts at the first byte and the end pointer never moves, so every read checks
    // against the same bound.
    ListingReader(const unsigned char *bytes, size_t length) : at_(bytes), end_(bytes + length) {}

    bool atEnd() const { return at_ == end_; }

    bool u32(uint32_t *value) {
        if (remaining() < 4)
            return false;
        *value = devlink::getU32(at_);
        at_ += 4;
        return true;
    }
    bool i64(int64_t *value) {
        if (remaining() < 8)
            return false;
        *value = devlink::getI64(at_);
        at_ += 8;
        return true;
    }
    // Points at a NUL-terminated text inside the listing.
    bool text(const char **value, size_t *length) {
        // Only the bytes that remain are searched, so a text without its NUL fails instead of
        // running past the listing. A NUL in the first byte gives an empty text of length 0.
        const void *nul = std::memchr(at_, 0, remaining());
        if (nul == nullptr)
            return false;
        *value = reinterpret_cast<const char *>(at_);
        *length = static_cast<size_t>(static_cast<const unsigned char *>(nul) - at_);
        // Steps past the NUL too, so the next field starts right after it.
        at_ += *length + 1;
        return true;
    }

private:
    size_t remaining() const { return static_cast<size_t>(end_ - at_); }
    const unsigned char *at_;
    const unsigned char *end_;
};

char *copyText(const char *text, size_t length) {
    // One extra byte holds the terminator, so an empty text becomes a one-byte string.
    auto *copy = static_cast<char *>(DevlinkMalloc(length + 1));
    if (copy != nullptr) {
        std::memcpy(copy, text, length);
        copy[length] = '\0';
    }
    return copy;
}

// Frees the three texts and then the record. readRecord zeroes the record before copying, so any
// text not yet copied is null when this runs on a partly filled bean.
void freeBean(MediaBean *bean) {
    DevlinkFree(bean->thumbPath);
    DevlinkFree(bean->path);
    DevlinkFree(bean->name);
    DevlinkFree(bean);
}

// Decodes one record into a new bean, or returns null when the record is
// incomplete (or memory ran out).
MediaBean *readRecord(ListingReader &reader) {
    uint32_t type;
    int64_t duration, size;
    const char *thumb, *path, *name;
    size_t thumbLength, pathLength, nameLength;
    // Fields come in this order: type, thumbnail text, duration, path text, size, name text. A
    // failure leaves the reader partway into the record, but the caller stops decoding at that
    // point anyway.
    if (!reader.u32(&type) || !reader.text(&thumb, &thumbLength) || !reader.i64(&duration) ||
        !reader.text(&path, &pathLength) || !reader.i64(&size) || !reader.text(&name, &nameLength))
        return nullptr;
    auto *bean = static_cast<MediaBean *>(DevlinkMalloc(sizeof(MediaBean)));
    if (bean == nullptr)
        return nullptr;
    // Zeroing sets next and all three text pointers to null before anything is copied.
    std::memset(bean, 0, sizeof *bean);
    bean->type = type;
    bean->duration = duration;
    bean->size = size;
    bean->thumbPath = copyText(thumb, thumbLength);
    bean->path = copyText(path, pathLength);
    bean->name = copyText(name, nameLength);
    if (bean->thumbPath == nullptr || bean->path == nullptr || bean->name == nullptr) {
        freeBean(bean);
        return nullptr;
    }
    return bean;
}

} // namespace

// Appends the decoded beans after the last bean already chained to head; head itself is never
// filled. Returns how many beans were linked and stops at the first incomplete record, leaving the
// earlier ones linked. Example: a listing with two whole records and half of a third links 2.
int ParseMediaBeanFromBytes(MediaBean *head, const void *bytes, size_t length) {
    if (head == nullptr || (bytes == nullptr && length != 0))
        return 0;
    MediaBean *last = head;
    while (last->next != nullptr)
        last = last->next;
    ListingReader reader(static_cast<const unsigned char *>(bytes), length);
    int linked = 0;
    while (!reader.atEnd()) {
        MediaBean *bean = readRecord(reader);
        if (bean == nullptr)
            break;
        last->next = bean;
        last = bean;
        ++linked;
    }
    return linked;
}

// Frees every bean after head but not head itself, and leaves head with an empty chain so it can
// be reused.
void MediaBeanFreeChain(MediaBean *head) {
    if (head == nullptr)
        return;
    MediaBean *bean = head->next;
    head->next = nullptr;
    while (bean != nullptr) {
        MediaBean *next = bean->next;
        freeBean(bean);
        bean = next;
    }
}
