#ifndef TESTDISK_WALKMEMO_H
#define TESTDISK_WALKMEMO_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testdisk {

// What the failed walks of one format proved. A walker reports each step
// of its chain (an area offset and the walker's state there, which must
// hold everything the rest of the walk depends on besides the bytes and
// the limit). A later walk that steps where a failed walk stepped, in the
// same state, would follow the same chain to the same failure, so it gives
// up at once: a header repeated in every sector costs one walk, not one
// walk per sector.
//
// Walks with the same limit (the area's end) share every proof. A walk cut
// by its format's size cap proves less, since a later start reaches
// further; its proof serves only starts within cap / kCapSlackDivisor of
// it (a file that would need the rest is within that of the cap), so a
// chain longer than the cap is walked again once per that distance.
//
// Memory: one point per kSpacing bytes of each failed chain, pruned behind
// the scan and capped at kMaxPoints.
class WalkMemo {
public:
    static constexpr uint64_t kSpacing = 8192;
    static constexpr size_t kMaxPoints = size_t{1} << 18;  // at most 20 MB of slots
    static constexpr uint64_t kCapSlackDivisor = 8;
    static constexpr uint64_t kForever = ~uint64_t{0};

    // A walk from area offset `start`; `reachesAreaEnd` when its limit is
    // the area's end rather than its format's cap.
    void beginWalk(uint64_t start, uint64_t cap, bool reachesAreaEnd);
    // True when a failed walk that this one may trust went on from here in
    // this state. Otherwise notes the point on this walk's trail.
    bool provenToFail(uint64_t position, uint64_t state, uint64_t progress);
    // The walk's failure holds for every start but `start` (its structure
    // names where its file must begin, as a ZIP end record does).
    void failsExceptFrom(uint64_t start) { exceptStart_ = start; }
    // The walk's failure came from its own start: it proves nothing.
    void provesNothing() { validBefore_ = start_; }
    // `failed`: the walk found no file; `complete`: it was not cut short by
    // a stop (only a complete failure proves anything).
    void endWalk(bool failed, bool complete);

    size_t points() const { return used_; }

private:
    struct Point {
        uint64_t position;
        uint64_t state;
        uint64_t validBefore;  // the first start the proof no longer holds for; 0: free slot
        uint64_t exceptStart;  // a start it does not hold for (kForever: none)
        uint64_t progress;     // it holds for walks that got no further
    };

    // Open addressing with linear probing.
    size_t home(uint64_t position, uint64_t state) const;
    Point* find(uint64_t position, uint64_t state);
    void insert(const Point& point);
    // Keeps the points still of use (ahead of `start_` and trusted from
    // there on) in a table of `capacity` slots.
    void rebuild(size_t capacity);

    std::vector<Point> slots_;
    size_t used_ = 0;
    size_t usedAfterRebuild_ = 0;
    std::vector<Point> trail_;
    uint64_t start_ = 0;
    uint64_t validBefore_ = kForever;
    uint64_t exceptStart_ = kForever;
    uint64_t lastWindow_ = kForever;
};

}  // namespace testdisk

#endif
