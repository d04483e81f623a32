#include "engine/blocks.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/block_rule.h"

namespace engine {
namespace {

TEST(BlocksTest, Split) {
    struct Case {
        int64_t length;
        int connections;
        std::vector<std::pair<int64_t, int64_t>> blocks;
    };
    const Case cases[] = {
        {1, 5, {{0, 1}}},
        {20479, 5, {{0, 20479}}},
        {20480, 5, {{0, 4096}, {4096, 8192}, {8192, 12288}, {12288, 16384}, {16384, 20480}}},
        {20483, 5, {{0, 4096}, {4096, 8192}, {8192, 12288}, {12288, 16384}, {16384, 20483}}},
        {100000, 1, {{0, 100000}}},
        {2147483647, 2, {{0, 1073741823}, {1073741823, 2147483647}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        BlockTable t;
        t.Split(c.length, c.connections);
        ASSERT_EQ(t.size(), c.blocks.size());
        for (size_t i = 0; i < t.size(); ++i) {
            EXPECT_EQ(t[i].start, c.blocks[i].first);
            EXPECT_EQ(t[i].end, c.blocks[i].second);
        }
    }
}

TEST(BlocksTest, IdleConnectionsTakeOverWork) {
    BlockTable t;
    t.Split(5 * 1024 * 1024, 2);  // [0, 2.5 MiB) by 1, [2.5 MiB, 5 MiB) by 2
    t.Own(0, 1, 0);
    t.Own(1, 2, 0);
    t.Advance(0, 1024 * 1024, 10);
    t[0].started = true;
    // Nobody idle to serve: connection 3 halves what is left of the largest block.
    EXPECT_FALSE(t.FindUnserved());
    Work w = Decide(t, 3, 20);
    ASSERT_EQ(w.kind, Work::Kind::kShare);
    EXPECT_EQ(w.victim, 0);  // a share, not a takeover: the owner goes on
    auto half = Apply(t, w, 3, 20);
    ASSERT_TRUE(half);
    EXPECT_EQ(t[1].end, t[*half].start);
    EXPECT_EQ(t[*half].start, 2621440 + 1310720);
    EXPECT_EQ(t[*half].end, 5 * 1024 * 1024);
    EXPECT_EQ(t[*half].owner, 3);
    // Block 0's answer runs on into block 1 only while nothing of it has been received.
    t.Advance(0, t[0].end - t[0].next, 30);
    auto next = t.TakeAdjacent(0, 1, 30);
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, 1u);
    EXPECT_EQ(t[1].owner, 1);
    t[*half].started = true;
    t.Advance(1, t[1].end - t[1].next, 40);
    EXPECT_FALSE(t.TakeAdjacent(1, 1, 40));
    // Too little left to halve, and its owner is still moving: nothing for connection 4.
    t.Advance(*half, t[*half].end - t[*half].next - 2 * kMinSplitPiece + 1, 50);
    EXPECT_EQ(Decide(t, 4, 50 + kStallMs - 1).kind, Work::Kind::kNone);
    // Its owner stood still too long: connection 4 takes over all that is left.
    int64_t rest = t[*half].next;
    w = Decide(t, 4, 50 + kStallMs);
    ASSERT_EQ(w.kind, Work::Kind::kTakeOver);
    EXPECT_EQ(w.victim, 3);
    auto tail = Apply(t, w, 4, 50 + kStallMs);
    ASSERT_TRUE(tail);
    EXPECT_EQ(t[*tail].start, rest);
    EXPECT_EQ(t[*tail].end, 5 * 1024 * 1024);
    EXPECT_TRUE(t[*tail].started);  // the former owner cannot run on into it again
    EXPECT_TRUE(t[*half].Complete());
    EXPECT_FALSE(t.OthersAtWork(4));
    EXPECT_TRUE(t.OthersAtWork(5));
    // A block whose connection gave up is taken up whole.
    t[*tail].owner = 0;
    EXPECT_EQ(t.FindUnserved(), tail);
}

}  // namespace
}  // namespace engine
