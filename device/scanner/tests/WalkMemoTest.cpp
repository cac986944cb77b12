// What a failed walk proves for later walks of the same format.
#include <gtest/gtest.h>

#include "WalkMemo.h"

using namespace testdisk;

namespace {

constexpr uint64_t kCap = 1u << 20;
constexpr uint64_t kNone = WalkMemo::kForever;
constexpr uint64_t kJoinAt = 100 + 18 * WalkMemo::kSpacing;  // where a later walk joins the failed one

struct Case {
    const char* what;
    bool reachesAreaEnd;  // the failed walk's limit was the area's end, not its cap
    bool complete;        // it was not cut short by a stop
    bool ownOnly;         // it failed for reasons of its own start
    uint64_t spared;      // the one start its failure does not hold for
    uint64_t laterStart;
    uint64_t laterState;
    uint64_t laterProgress;
    bool proven;
};

TEST(WalkMemo, AFailedWalkProvesItsChainOnlyForTheWalksItCovers) {
    const Case cases[] = {
        {"same point and state", true, true, false, kNone, 512, 7, 3, true},
        {"another state", true, true, false, kNone, 512, 8, 3, false},
        {"more progress than it had", true, true, false, kNone, 512, 7, 4, false},
        {"cut by its cap, later start close by", false, true, false, kNone, kCap / 8 - 1, 7, 3, true},
        {"cut by its cap, later start further", false, true, false, kNone, kCap / 8, 7, 3, false},
        {"stopped", true, false, false, kNone, 512, 7, 3, false},
        {"its own start's failure", true, true, true, kNone, 512, 7, 3, false},
        {"the start it spares", true, true, false, 4096, 4096, 7, 3, false},
        {"another start than the spared one", true, true, false, 4096, 512, 7, 3, true},
    };
    for (const Case& c : cases) {
        WalkMemo memo;
        memo.beginWalk(0, kCap, c.reachesAreaEnd);
        // One step in each of its windows: each is a point of its proof.
        for (uint64_t at = 100; at < kJoinAt + kCap; at += WalkMemo::kSpacing)
            ASSERT_FALSE(memo.provenToFail(at, 7, 3)) << c.what;
        if (c.ownOnly) memo.provesNothing();
        if (c.spared != kNone) memo.failsExceptFrom(c.spared);
        memo.endWalk(true, c.complete);

        memo.beginWalk(c.laterStart, kCap, true);
        EXPECT_EQ(memo.provenToFail(kJoinAt, c.laterState, c.laterProgress), c.proven) << c.what;
        memo.endWalk(true, true);
    }
}

TEST(WalkMemo, AWalkThatFailedOnAProofPassesItOnAndASuccessProvesNothing) {
    WalkMemo memo;
    memo.beginWalk(0, kCap, true);
    EXPECT_FALSE(memo.provenToFail(50000, 1, 0));
    memo.endWalk(true, true);
    // A second chain joins the first one and fails on its proof: the points
    // it went through before are proven too.
    memo.beginWalk(1000, kCap, true);
    EXPECT_FALSE(memo.provenToFail(20000, 2, 0));
    EXPECT_TRUE(memo.provenToFail(50000, 1, 0));
    memo.endWalk(true, true);
    memo.beginWalk(2000, kCap, true);
    EXPECT_TRUE(memo.provenToFail(20000, 2, 0));
    memo.endWalk(true, true);
    // A walk that found its file proves nothing of its chain.
    memo.beginWalk(3000, kCap, true);
    EXPECT_FALSE(memo.provenToFail(90000, 1, 0));
    memo.endWalk(false, true);
    memo.beginWalk(4000, kCap, true);
    EXPECT_FALSE(memo.provenToFail(90000, 1, 0));
    memo.endWalk(true, true);
}

}  // namespace
