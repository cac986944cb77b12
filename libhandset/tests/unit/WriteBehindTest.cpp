// Slices written behind the caller: in the order filled, all or (after a
// failed write) none of the rest, and never a wait that cannot end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "WriteBehind.h"

namespace {

TEST(WriteBehindTest, WritesInOrderAndStopsWritingAfterAFailure)
{
    const struct {
        const char *what;
        int failAt; /* the write that fails, -1 for none */
    } cases[] = {
        {"every write succeeds", -1},
        {"first write fails", 0},
        {"a later write fails", 5},
    };
    constexpr int kSlices = 20; /* many more than the writer holds */
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string sink;
        std::vector<std::string> expected;
        int calls = 0;
        handset::WriteBehind writer(
            [&](const char *data, size_t size) {
                if (calls++ == c.failAt)
                    return false;
                sink.append(data, size);
                return true;
            },
            8, 3);
        ASSERT_TRUE(writer.Start());
        for (int i = 0; i < kSlices; i++) {
            /* Slices of different lengths, each filled to its own pattern. */
            const std::string slice = std::to_string(i) + std::string(size_t(i % 4), char('a' + i % 26));
            ASSERT_LE(slice.size(), writer.SliceSize());
            std::memcpy(writer.Slot(), slice.data(), slice.size());
            writer.Submit(slice.size());
            expected.push_back(slice);
        }
        std::string all;
        for (int i = 0; i < (c.failAt < 0 ? kSlices : c.failAt); i++)
            all += expected[size_t(i)];
        EXPECT_EQ(writer.Finish(), c.failAt < 0);
        EXPECT_EQ(writer.Failed(), c.failAt >= 0);
        EXPECT_EQ(sink, all);
        EXPECT_EQ(writer.Written(), int64_t(all.size()));
        EXPECT_EQ(calls, c.failAt < 0 ? kSlices : c.failAt + 1) << "written after the failure";
    }
}

} // namespace
