#include "TextArena.h"

#include "FileImage.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

namespace rowcarve {

// A block's bookkeeping sits before its bytes. Bytes from `clean` on were
// never handed out, so they still hold the zeros of fresh memory.
struct TextArena::Block {
    Block *previous;
    size_t mapped;  // 0: the block came from malloc
    size_t capacity;
    size_t used;
    size_t clean;
    char *bytes() { return reinterpret_cast<char *>(this + 1); }
};

namespace {

#ifdef ROWCARVE_FUZZ_RECORD_CAPACITY
constexpr bool kBlockPerText = true;
#else
constexpr bool kBlockPerText = false;
#endif
constexpr size_t kArenaBlockBytes = size_t{4} << 20;

}  // namespace

char *TextArena::allocate(size_t size, bool zeroed) {
    if (top_ == nullptr || top_->capacity - top_->used < size) {
        Block *block = nullptr;
        if (kBlockPerText) {
            block = static_cast<Block *>(std::malloc(sizeof(Block) + size));
            if (block == nullptr) return nullptr;
            *block = Block{top_, 0, size, 0, 0};  // malloc'd bytes are not known to be zero
        } else {
            // The whole mapping is used: bytes past a capacity rounded up to
            // huge pages would cost a huge page of their own.
            size_t mapped = 0;
            const size_t wanted = sizeof(Block) + size > kArenaBlockBytes ? sizeof(Block) + size : kArenaBlockBytes;
            block = reinterpret_cast<Block *>(mapZeroed(wanted, mapped));
            if (block == nullptr) return nullptr;
            *block = Block{top_, mapped, mapped - sizeof(Block), 0, 0};
        }
        top_ = block;
    }
    char *at = top_->bytes() + top_->used;
    const bool fresh = top_->mapped != 0 && top_->used >= top_->clean;
    top_->used += size;
    if (top_->used > top_->clean) top_->clean = top_->used;
    if (zeroed && !fresh) std::memset(at, 0, size);
    return at;
}

char *TextArena::allocateTimeText() { return allocate(kTimeTextSize, true); }

TextArena::Mark TextArena::mark() const { return Mark{top_, top_ == nullptr ? 0 : top_->used}; }

void TextArena::rewind(Mark mark) {
    while (top_ != nullptr && top_ != mark.block) {
        Block *previous = top_->previous;
        if (top_->mapped != 0)
            munmap(top_, top_->mapped);
        else
            std::free(top_);
        top_ = previous;
    }
    if (top_ != nullptr) top_->used = mark.used;
}

void TextArena::release() { rewind(Mark{nullptr, 0}); }

void TextArena::adopt(TextArena &other) {
    if (other.top_ == nullptr) return;
    Block *bottom = other.top_;
    while (bottom->previous != nullptr) bottom = bottom->previous;
    bottom->previous = top_;
    top_ = other.top_;
    other.top_ = nullptr;
}

char *copyText(TextArena &texts, const unsigned char *value, int64_t size) {
    if (!isCleanText(value, size)) return nullptr;
    char *text = texts.allocate(static_cast<size_t>(size) + kTextSlack);
    if (text == nullptr) return nullptr;
    std::memcpy(text, value, static_cast<size_t>(size));
    std::memset(text + size, 0, kTextSlack);
    return text;
}

}  // namespace rowcarve
