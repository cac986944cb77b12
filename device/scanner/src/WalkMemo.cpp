#include "WalkMemo.h"

#include <algorithm>

namespace testdisk {

namespace {

constexpr size_t kFirstCapacity = 4096;

}  // namespace

void WalkMemo::beginWalk(uint64_t start, uint64_t cap, bool reachesAreaEnd) {
    start_ = start;
    validBefore_ = reachesAreaEnd ? kForever : start + std::max<uint64_t>(1, cap / kCapSlackDivisor);
    exceptStart_ = kForever;
    lastWindow_ = kForever;
    trail_.clear();
}

bool WalkMemo::provenToFail(uint64_t position, uint64_t state, uint64_t progress) {
    const Point* proof = find(position, state);
    if (proof && start_ < proof->validBefore && start_ != proof->exceptStart && progress <= proof->progress) {
        // This walk's own failure rests on that proof from here on.
        validBefore_ = std::min(validBefore_, proof->validBefore);
        exceptStart_ = proof->exceptStart;
        return true;
    }
    uint64_t window = position / kSpacing;
    if (window != lastWindow_) {
        lastWindow_ = window;
        trail_.push_back(Point{position, state, 0, kForever, progress});
    }
    return false;
}

void WalkMemo::endWalk(bool failed, bool complete) {
    if (failed && complete && validBefore_ > start_) {
        for (const Point& point : trail_) {
            if (Point* known = find(point.position, point.state)) {
                // Two proofs that differ in one respect make one wider proof;
                // otherwise the one already there serves as well.
                if (known->exceptStart == exceptStart_ && known->progress == point.progress)
                    known->validBefore = std::max(known->validBefore, validBefore_);
                else if (known->exceptStart == exceptStart_ && known->validBefore == validBefore_)
                    known->progress = std::max(known->progress, point.progress);
                continue;
            }
            // Half full at most, so a search ends soon at a free slot.
            if (2 * (used_ + 1) > slots_.size()) {
                size_t live = used_;
                if (used_ > 2 * usedAfterRebuild_) {
                    rebuild(slots_.size());  // drop what the scan has passed first
                    live = used_;
                }
                if (2 * (live + 1) > slots_.size()) {
                    if (slots_.size() >= 2 * kMaxPoints) break;  // full: walks stay right, only slower
                    rebuild(std::max(kFirstCapacity, slots_.size() * 2));
                }
            }
            insert(Point{point.position, point.state, validBefore_, exceptStart_, point.progress});
        }
    }
    trail_.clear();
}

size_t WalkMemo::home(uint64_t position, uint64_t state) const {
    uint64_t h = (position ^ (state * 0xC2B2AE3D27D4EB4FULL)) * 0x9E3779B97F4A7C15ULL;
    return static_cast<size_t>((h ^ (h >> 29)) & (slots_.size() - 1));
}

WalkMemo::Point* WalkMemo::find(uint64_t position, uint64_t state) {
    if (slots_.empty()) return nullptr;
    for (size_t i = home(position, state);; i = (i + 1) & (slots_.size() - 1)) {
        Point& slot = slots_[i];
        if (slot.validBefore == 0) return nullptr;
        if (slot.position == position && slot.state == state) return &slot;
    }
}

void WalkMemo::insert(const Point& point) {
    size_t i = home(point.position, point.state);
    while (slots_[i].validBefore != 0) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = point;
    ++used_;
}

void WalkMemo::rebuild(size_t capacity) {
    // Later walks start after this one and only step forward: points
    // behind it, and proofs they may not trust, serve nobody.
    std::vector<Point> old(capacity, Point{0, 0, 0, kForever, 0});
    old.swap(slots_);
    used_ = 0;
    for (const Point& p : old) {
        if (p.validBefore != 0 && p.position >= start_ && p.validBefore > start_) insert(p);
    }
    usedAfterRebuild_ = used_;
}

}  // namespace testdisk
