// The carver's own containers: hash sets and indexes in one array, and a
// candidate's per-column numbers kept inline up to a size.
#include "TableCarver.h"
#include "ValuesHash.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Hashes whose low bits are all ones start at the last slot of any array
// up to 4096 slots, so probing goes round its end; 0 is a hash too.
std::vector<uint64_t> collidingHashes() {
    std::vector<uint64_t> hashes{0};
    for (uint64_t i = 1; i <= 300; ++i) hashes.push_back(i << 40 | 0xFFF);
    return hashes;
}

TEST(CarveContainers, HashSetKeepsEachHashOnceThroughCollisionsAndGrowth) {
    const std::vector<uint64_t> hashes = collidingHashes();
    rowcarve::HashSet64 set;
    for (uint64_t h : hashes) {
        set.insert(h);
        set.insert(h);
    }
    EXPECT_EQ(set.size(), hashes.size());
    for (uint64_t h : hashes) EXPECT_TRUE(set.contains(h)) << h;
    EXPECT_FALSE(set.contains(0xFFF));
    EXPECT_FALSE(set.contains(301ULL << 40 | 0xFFF));
    EXPECT_FALSE(rowcarve::HashSet64().contains(0));
}

TEST(CarveContainers, HashIndexGivesEveryIndexOfAHashAndNoOther) {
    const std::vector<uint64_t> hashes = collidingHashes();
    rowcarve::HashIndex index(hashes.size() * 2);
    for (size_t i = 0; i < hashes.size(); ++i) {
        index.insert(hashes[i], 2 * i);
        index.insert(hashes[i], 2 * i + 1);
    }
    for (size_t i = 0; i < hashes.size(); ++i) {
        std::vector<size_t> found;
        EXPECT_FALSE(index.any(hashes[i], [&](size_t j) {
            found.push_back(j);
            return false;
        }));
        EXPECT_EQ(found, (std::vector<size_t>{2 * i + 1, 2 * i}));
        EXPECT_TRUE(index.any(hashes[i], [&](size_t j) { return j == 2 * i; }));
    }
    EXPECT_FALSE(index.any(0xFFF, [](size_t) { return true; }));
}

std::vector<int64_t> numbersOf(const rowcarve::ColumnNumbers &numbers) {
    std::vector<int64_t> out;
    for (size_t i = 0; i < numbers.size(); ++i) out.push_back(numbers[i]);
    return out;
}

TEST(CarveContainers, ColumnNumbersCopyAndMoveInlineAndOnTheHeap) {
    // Five columns stay inline; a hundred (wider than any real table) do not.
    for (size_t size : {size_t{5}, size_t{100}}) {
        rowcarve::ColumnNumbers numbers;
        std::vector<int64_t> expected;
        for (size_t i = 0; i < size; ++i) {
            numbers.push_back(static_cast<int64_t>(i * 3) - 1);
            expected.push_back(static_cast<int64_t>(i * 3) - 1);
        }
        EXPECT_EQ(numbersOf(numbers), expected);
        rowcarve::ColumnNumbers copy = numbers;
        EXPECT_EQ(numbersOf(copy), expected);
        const rowcarve::ColumnNumbers &same = copy;
        copy = same;
        EXPECT_EQ(numbersOf(copy), expected);
        // Over numbers of the other kind (inline over heap, heap over inline).
        rowcarve::ColumnNumbers other;
        for (size_t i = 0; i < 105 - size; ++i) other.push_back(7);
        other = numbers;
        EXPECT_EQ(numbersOf(other), expected);
        rowcarve::ColumnNumbers moved = std::move(copy);
        EXPECT_EQ(numbersOf(moved), expected);
        other.clear();
        other.push_back(1);
        other = std::move(moved);
        EXPECT_EQ(numbersOf(other), expected);
        other.push_back(42);
        expected.push_back(42);
        EXPECT_EQ(numbersOf(other), expected);
    }
}

}  // namespace
