// Records compared by value without copies: a hash of a record's values
// that is the same whether they were carved or are read in place from a
// live row's payload.
#ifndef ROWCARVE_VALUES_HASH_H
#define ROWCARVE_VALUES_HASH_H

#include "SqliteFile.h"
#include "rowcarve/tablecarve.h"
#include "rowcarve/utf8text.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace rowcarve {

// Slots for n hashes in an open-addressed array: a power of two, at most
// half full, so a probe stays short and ends at an empty slot.
inline size_t slotsFor(size_t n) {
    size_t capacity = 16;
    while (capacity < n * 2 + 2) capacity *= 2;
    return capacity;
}

// A set of hashes, already well mixed: open addressing in one array, so
// the hundreds of thousands of lookups a carve makes cost no division and
// an insert no allocation.
class HashSet64 {
public:
    void reserve(size_t n) {
        if ((n + 1) * 2 > slots_.size()) rehash(n);
    }
    void insert(uint64_t h) {
        if (h == 0) {
            size_ += hasZero_ ? 0 : 1;
            hasZero_ = true;
            return;
        }
        if ((size_ + 1) * 2 > slots_.size()) rehash(size_ + 1);
        size_t i = h & (slots_.size() - 1);
        while (slots_[i] != 0 && slots_[i] != h) i = (i + 1) & (slots_.size() - 1);
        if (slots_[i] == 0) {
            slots_[i] = h;
            ++size_;
        }
    }
    bool contains(uint64_t h) const {
        if (h == 0) return hasZero_;
        if (slots_.empty()) return false;
        for (size_t i = h & (slots_.size() - 1); slots_[i] != 0; i = (i + 1) & (slots_.size() - 1))
            if (slots_[i] == h) return true;
        return false;
    }
    size_t size() const { return size_; }

private:
    // Room for n at most half full; 0 marks an empty slot (the hash 0 is
    // kept apart).
    void rehash(size_t n) {
        std::vector<uint64_t> old(slotsFor(n), 0);
        old.swap(slots_);
        for (uint64_t h : old)
            if (h != 0) {
                size_t i = h & (slots_.size() - 1);
                while (slots_[i] != 0) i = (i + 1) & (slots_.size() - 1);
                slots_[i] = h;
            }
    }
    std::vector<uint64_t> slots_;
    size_t size_ = 0;
    bool hasZero_ = false;
};

// Up to n indexes grouped by a hash, so the records sharing one are found
// without a map node or a vector each.
class HashIndex {
public:
    explicit HashIndex(size_t n) : slots_(slotsFor(n)), next_(n, kNone) {}
    void insert(uint64_t h, size_t index) {
        Slot &slot = slots_[slotOf(h)];
        slot.used = true;
        slot.hash = h;
        next_[index] = slot.head;
        slot.head = static_cast<uint32_t>(index);
    }
    // Whether has(i) holds for an index inserted with hash h.
    template <typename Has>
    bool any(uint64_t h, Has has) const {
        for (uint32_t i = slots_[slotOf(h)].head; i != kNone; i = next_[i])
            if (has(i)) return true;
        return false;
    }

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    struct Slot {
        uint64_t hash = 0;
        uint32_t head = kNone;
        bool used = false;
    };
    // The slot of h, or the empty one where it would go.
    size_t slotOf(uint64_t h) const {
        size_t i = h & (slots_.size() - 1);
        while (slots_[i].used && slots_[i].hash != h) i = (i + 1) & (slots_.size() - 1);
        return i;
    }
    std::vector<Slot> slots_;
    std::vector<uint32_t> next_;
};

// A hash of a record's values in column order, the rowid alias column
// taken as unknown.
class ValuesHash {
public:
    uint64_t of(const std::vector<CarvedValue> &values, int alias) {
        h_ = 0;
        for (size_t k = 0; k < values.size(); ++k) {
            if (static_cast<int>(k) == alias) add(CarvedValue::Kind::Missing);
            else addValue(values[k]);
        }
        add(values.size());
        return h_;
    }

    // The hash of one known value alone.
    uint64_t ofValue(const CarvedValue &value) {
        h_ = 0;
        addValue(value);
        return h_;
    }

    // Live rows worth hashing whole: those whose value in one column (no
    // rowid alias, present in every record compared) is one of these.
    struct Filter {
        size_t column = 0;
        HashSet64 values;  // ofValue of each record's value there
    };

    // The hashes of the first n values decodeRecord would read from the
    // payload, for each n that wanted[n] names (rows written before columns
    // were added have fewer); nothing when it would not read them or the
    // filter (may be null) leaves the row out. Columns unknown names (may be
    // null) are taken as unknown, as the alias column is.
    template <typename Emit>
    void ofPayload(const unsigned char *payload, size_t available, int textEncoding, int alias,
                   const std::vector<char> *unknown, const std::vector<char> &wanted, const Filter *filter, Emit emit) {
        const unsigned char *end = payload + available;
        const Varint headerLength = readVarint(payload, end);
        if (headerLength.length == 0 || headerLength.value < headerLength.length ||
            static_cast<uint64_t>(headerLength.value) > available)
            return;
        const unsigned char *headerEnd = payload + headerLength.value;
        // Most rows fail the filter: its column's value is found without
        // keeping the types before it.
        if (filter != nullptr) {
            const unsigned char *type = payload + headerLength.length;
            uint64_t at = static_cast<uint64_t>(headerLength.value);
            for (size_t k = 0;; ++k) {
                if (type >= headerEnd) return;
                const Varint t = readVarint(type, headerEnd);
                const int64_t size = t.length == 0 ? -1 : serialTypeSize(t.value);
                if (size < 0) return;
                if (k == filter->column) {
                    if (at + static_cast<uint64_t>(size) > available) return;
                    h_ = 0;
                    addStored(t.value, payload + at, static_cast<uint64_t>(size), textEncoding);
                    if (!filter->values.contains(h_)) return;
                    break;
                }
                at += static_cast<uint64_t>(size);
                type += t.length;
            }
        }
        types_.clear();
        for (const unsigned char *type = payload + headerLength.length; type < headerEnd;) {
            const Varint t = readVarint(type, headerEnd);
            if (t.length == 0 || serialTypeSize(t.value) < 0) return;
            types_.push_back(t.value);
            type += t.length;
        }
        h_ = 0;
        uint64_t at = static_cast<uint64_t>(headerLength.value);
        for (size_t k = 0; k < types_.size(); ++k) {
            const int64_t t = types_[k];
            const auto size = static_cast<uint64_t>(serialTypeSize(t));
            const bool cutShort = at + size > available;
            const unsigned char *body = payload + at;
            at = cutShort ? available : at + size;
            if (cutShort || static_cast<int>(k) == alias || (unknown && k < unknown->size() && (*unknown)[k]))
                add(CarvedValue::Kind::Missing);
            else addStored(t, body, size, textEncoding);
            if (k + 1 < wanted.size() && wanted[k + 1]) {
                const uint64_t values = h_;
                add(k + 1);
                emit(h_);
                h_ = values;
            }
        }
    }

private:
    // A value of serial type t (neither 10 nor 11) from size bytes at body,
    // as addValue(decodeValue(...)) adds it.
    void addStored(int64_t t, const unsigned char *body, uint64_t size, int textEncoding) {
        if (t == 0) {
            add(CarvedValue::Kind::Null);
        } else if (t >= 1 && t <= 6) {
            uint64_t value = body[0] & 0x80 ? ~uint64_t{0} : 0;  // as decodeValue reads it
            for (uint64_t i = 0; i < size; ++i) value = (value << 8) | body[i];
            add(CarvedValue::Kind::Integer);
            add(value);
        } else if (t == 8 || t == 9) {
            add(CarvedValue::Kind::Integer);
            add(static_cast<uint64_t>(t - 8));
        } else if (t >= 12 && t % 2 == 0) {
            addBytes(CarvedValue::Kind::Blob, reinterpret_cast<const char *>(body), size);
        } else if (t >= 13 && textEncoding == 1 && isValidUtf8(body, size)) {
            addBytes(CarvedValue::Kind::Text, reinterpret_cast<const char *>(body), size);
        } else {
            addValue(decodeValue(t, body, textEncoding));
        }
    }

    void add(uint64_t x) {
        h_ = (h_ ^ x) * 0xbf58476d1ce4e5b9ULL;
        h_ ^= h_ >> 31;
    }
    void add(CarvedValue::Kind kind) { add(static_cast<uint64_t>(kind) + 1); }
    void addBytes(CarvedValue::Kind kind, const char *bytes, size_t size) {
        add(kind);
        add(size);
        add(std::hash<std::string_view>{}(std::string_view(bytes, size)));
    }
    void addValue(const CarvedValue &v) {
        switch (v.kind) {
        case CarvedValue::Kind::Integer:
            add(v.kind);
            add(static_cast<uint64_t>(v.integer));
            break;
        case CarvedValue::Kind::Real: {
            uint64_t bits;
            std::memcpy(&bits, &v.real, sizeof bits);
            add(v.kind);
            add(bits);
            break;
        }
        case CarvedValue::Kind::Text:
        case CarvedValue::Kind::Blob: addBytes(v.kind, v.bytes.data(), v.bytes.size()); break;
        default: add(v.kind); break;
        }
    }

    uint64_t h_ = 0;
    std::vector<int64_t> types_;
};

}  // namespace rowcarve

#endif
