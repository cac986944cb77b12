#include "AnchorWindow.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>

namespace rowcarve {

int64_t AnchorWindow::find(int64_t from) const {
    const int64_t length = file_.length();
    const unsigned char *bytes = file_.bytes();
    // In a run of five or more bytes of 8 or 9, a triple followed by two
    // more such bytes puts a constant 0 or 1 where the second column after
    // it must be; when that column's rule refuses both, only the last two
    // triples of the run can anchor a row.
    const bool skipLongRuns = kind_ == Kind::ThreeBooleans && column_ + 4 < layout_.columns &&
                              !layout_.acceptsByte(column_ + 4, 8) && !layout_.acceptsByte(column_ + 4, 9);
    int64_t anchor = findCandidateAnchor(from);
    while (anchor < length && !followingColumnsFit(anchor)) {
        int64_t next = anchor + 1;
        if (skipLongRuns) {
            int64_t runEnd = anchor + 3;
            while (runEnd < length && (bytes[runEnd] | 1) == 9) ++runEnd;
            if (runEnd - 4 > next) next = runEnd - 4;
        }
        anchor = findCandidateAnchor(next);
    }
    return anchor;
}

int64_t AnchorWindow::findCandidateAnchor(int64_t from) const {
    const int64_t length = file_.length();
    if (from >= length) return length;
    const unsigned char *bytes = file_.bytes();
    if (kind_ == Kind::DateType) {
        int64_t q = from;
        const void *hit = std::memchr(bytes + q, 5, static_cast<size_t>(length - q));
        return hit ? static_cast<const unsigned char *>(hit) - bytes : length;
    }
    // Three bytes of 8 or 9 in a row; the padding after the file ends it.
    // Eight bytes are looked at together: a byte of 8 or 9 becomes a zero
    // byte, and most words hold none.
    int64_t q = from;
#ifdef __SSE2__
    // Sixteen bytes at a time: a bit per byte of 8 or 9, and the next
    // sixteen bytes' bits above them so triples at the last two count too.
    auto eightOrNineBits = [bytes](int64_t at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + at));
        const __m128i hits = _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(1)), _mm_set1_epi8(9));
        return static_cast<uint32_t>(_mm_movemask_epi8(hits));
    };
    if (q + 32 <= length) {
        uint32_t low = eightOrNineBits(q);
        while (q + 32 <= length) {
            const uint32_t high = eightOrNineBits(q + 16);
            const uint32_t bits = low | (high << 16);
            const uint32_t triples = bits & (bits >> 1) & (bits >> 2) & 0xFFFFu;
            if (triples != 0) return q + __builtin_ctz(triples);
            low = high;
            q += 16;
        }
    }
#endif
    constexpr uint64_t kOnes = 0x0101010101010101ULL, kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the word tests read bytes in little-endian order");
    while (q + 8 <= length) {
        uint64_t word;
        std::memcpy(&word, bytes + q, sizeof word);
        // The high bit of every byte that is 8 or 9 (exact, no carries).
        const uint64_t eightOrNine = (word | kOnes) ^ (kOnes * 9);
        const uint64_t hits = ~(((eightOrNine & kLow7) + kLow7) | eightOrNine) & kHigh;
        // Triples starting at the word's first six bytes.
        const uint64_t triples = hits & (hits >> 8) & (hits >> 16) & 0x0000808080808080ULL;
        if (triples != 0) return q + __builtin_ctzll(triples) / 8;
        q += 6;
    }
    for (; q < length; ++q)
        if ((bytes[q] | 1) == 9 && (bytes[q + 1] | 1) == 9 && (bytes[q + 2] | 1) == 9) return q;
    return length;
}

// The types of up to kFollowingColumns columns after the anchored ones,
// decoded from where they must start, each against its rule.
namespace {

constexpr uint64_t kHighBits = 0x8080808080808080ULL;
uint64_t loadWord(const unsigned char *at) {
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

}  // namespace

constexpr int kFollowingColumns = 10;
// The header ends at most headerLimit bytes after the anchor, so the walk
// stops there: reads stay within the padding after the file.
static_assert(3 + kMaxHeaderLimit + kMaxSerialTypeBytes + 8 < kFilePadding);

bool AnchorWindow::followingColumnsFit(int64_t anchor) const {
    const int anchored = kind_ == Kind::DateType ? 1 : 3;
    const unsigned char *at = file_.bytes() + anchor + (kind_ == Kind::DateType ? 1 : 3);
    const int first = column_ + anchored;
    const int last = first + kFollowingColumns < layout_.columns ? first + kFollowingColumns : layout_.columns;
    int k = first;
    // Eight one-byte types in a row: each column's type sits at a known
    // byte, so no test waits on the one before.
    if (!(loadWord(at) & kHighBits)) {
        for (int i = 0; i < 8 && k + i < last; ++i)
            if (!layout_.acceptsByte(k + i, at[i])) return false;
        k += 8;
        at += 8;
    }
    const unsigned char *headerEnd = file_.bytes() + anchor + layout_.headerLimit;
    for (; k < last; ++k) {
        int32_t typeBytes = 0;
        if (!layout_.acceptsTypeAt(k, at, typeBytes)) return false;
        at += typeBytes;
        if (at > headerEnd) return false;
    }
    return true;
}

int64_t AnchorWindow::nextCandidate(int64_t c) {
    const int64_t length = file_.length();
    if (file_.options().everyOffset) return c;
    if (frontier_ < 0) frontier_ = c + nearest_;
    while (true) {
        while (pendingHead_ < pending_.size() && pending_[pendingHead_] < c) ++pendingHead_;
        if (pendingHead_ == pending_.size()) {
            pending_.clear();
            pendingHead_ = 0;
        }
        // Anchors still to come give candidates from frontier - farthest on;
        // a pending candidate before that is next in file order.
        if (pendingHead_ < pending_.size() &&
            (frontier_ >= length || pending_[pendingHead_] < frontier_ - farthest_))
            return pending_[pendingHead_];
        if (frontier_ >= length) return length;
        const int64_t anchor = find(frontier_);
        frontier_ = anchor >= length ? length : anchor + 1;
        if (anchor < length) addCandidatesOf(anchor);
    }
}

void AnchorWindow::addCandidatesOf(int64_t anchor) {
    const unsigned char *bytes = file_.bytes();
    const int64_t low = anchor - farthest_ > 0 ? anchor - farthest_ : 0;
    // Mostly the eight bytes before the anchor are all one-byte types: then
    // the only offset k types before it is the anchor minus k.
    if (column_ < 8 && anchor - 8 >= low && !(loadWord(bytes + anchor - 8) & kHighBits)) {
        const int64_t only = anchor - column_;
        if (pending_.size() == pendingHead_ || pending_.back() < only) {
            pending_.push_back(only);
        } else {
            auto at = std::upper_bound(pending_.begin() + static_cast<std::ptrdiff_t>(pendingHead_), pending_.end(), only);
            pending_.insert(at, only);
        }
        return;
    }
    // Every position holds at most one entry per step, and all lie in
    // [low, anchor]: the window is shorter than the arrays.
    constexpr int kMaxWindow = 128;
    static_assert(ColumnRun::kMaxColumns + 1 < kMaxWindow);
    int64_t level[kMaxWindow], next[kMaxWindow];
    int count = 0;
    if (kind_ == Kind::DateType) {
        // The date's type ends at the anchor; it starts there or at any
        // byte of a run of high-bit bytes just before it.
        for (int64_t d = anchor; d >= low; --d) {
            if (d < anchor && !(bytes[d] & 0x80)) break;
            if (decodeSerialType(bytes + d).serialType == 5) level[count++] = d;
        }
    } else {
        level[count++] = anchor;
    }
    for (int step = 0; step < column_ && count > 0; ++step) {
        int nextCount = 0;
        for (int i = 0; i < count; ++i) {
            // Types that end just before t: its last byte has no high bit,
            // the bytes before it in the same type all have it.
            const int64_t t = level[i];
            if (t - 1 < low || (bytes[t - 1] & 0x80)) continue;
            next[nextCount++] = t - 1;
            for (int64_t q = t - 2; q >= low && (bytes[q] & 0x80) && t - q <= kMaxSerialTypeBytes; --q)
                next[nextCount++] = q;
        }
        std::copy(next, next + nextCount, level);
        count = nextCount;
    }
    for (int i = 0; i < count; ++i) {
        if (pending_.size() == pendingHead_ || pending_.back() < level[i]) {
            pending_.push_back(level[i]);
            continue;
        }
        auto at = std::upper_bound(pending_.begin() + static_cast<std::ptrdiff_t>(pendingHead_), pending_.end(),
                                   level[i]);
        pending_.insert(at, level[i]);
    }
}

}  // namespace rowcarve
