// Where the carvers' texts live: large blocks released with their array.
#ifndef ROWCARVE_TEXT_ARENA_H
#define ROWCARVE_TEXT_ARENA_H

#include <cstddef>
#include <cstdint>

namespace rowcarve {

// Size of the date and duration texts the carvers hand out: the longest
// text (19 characters) followed by at least kTextSlack zero bytes.
constexpr size_t kTimeTextSize = 40;
// Zero bytes added after every copied value.
constexpr size_t kTextSlack = 20;

// The texts of one result array. They are handed out from large blocks and
// released together with the array, so a carve of hundreds of thousands of
// records costs no allocation per text. The fuzz build gives every text a
// block of its own, so the sanitizers see each text's bounds.
class TextArena {
public:
    TextArena() = default;
    TextArena(const TextArena &) = delete;
    TextArena &operator=(const TextArena &) = delete;
    ~TextArena() { release(); }

    // size bytes, zero-filled when asked, otherwise not initialised;
    // nullptr when memory runs out.
    char *allocate(size_t size, bool zeroed = false);
    // A zero-filled kTimeTextSize block.
    char *allocateTimeText();

    // What was allocated after mark() is given back by rewind(), so a
    // candidate rejected after its texts were copied leaves nothing behind.
    struct Mark {
        void *block;
        size_t used;
    };
    Mark mark() const;
    void rewind(Mark mark);
    void release();
    // Takes over every block of other, which is left empty.
    void adopt(TextArena &other);

private:
    struct Block;
    Block *top_ = nullptr;
};

// True when size bytes at value contain no zero byte.
inline bool isCleanText(const unsigned char *value, int64_t size) {
    for (int64_t i = 0; i < size; ++i)
        if (value[i] == 0) return false;
    return true;
}
// A new block of size + kTextSlack bytes holding the value followed by
// zeros; nullptr when the value holds a zero byte.
char *copyText(TextArena &texts, const unsigned char *value, int64_t size);

}  // namespace rowcarve

#endif
