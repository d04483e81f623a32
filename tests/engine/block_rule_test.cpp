#include "engine/block_rule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace engine {
namespace {

// How a server delivers one connection's answers: `burst` bytes every `everyMs`, the first
// after `latencyMs`; an answer stops for good after `stallAfter` bytes (-1: never), from
// the connection's answer number `stallFrom` on.
struct Answers {
    int latencyMs;
    int64_t burst;
    int everyMs;
    int64_t stallAfter = -1;
    int stallFrom = 0;
};

struct TakeOver {
    int64_t at;
    int taker, victim;
    int64_t stillFor;  // how long the block had not moved
};

// The task's use of the rule on a simulated clock, in 10 ms steps: every connection writes
// what its answer has delivered by then, gives up a block it no longer owns or has
// completed, and asks the rule for work when it has none.
struct Simulation {
    BlockTable table;
    std::vector<TakeOver> takeOvers;
    int requests = 0;
    int64_t doneAt = -1;

    void Run(int64_t length, const std::vector<Answers>& answers, int64_t limitMs) {
        struct Conn {
            std::optional<size_t> block;
            int64_t answerAt = 0;
            int64_t delivered = 0;
            int answer = 0;
        };
        std::vector<Conn> conns(answers.size());
        table.Split(length, static_cast<int>(answers.size()), 0);
        for (size_t i = 0; i < table.size(); ++i) {
            table.Own(i, static_cast<int>(i) + 1, 0);
            conns[i].block = i;
            ++requests;
        }
        for (int64_t now = 0; now <= limitMs; now += 10) {
            for (size_t c = 0; c < conns.size(); ++c) {
                Conn& conn = conns[c];
                const int id = static_cast<int>(c) + 1;
                if (conn.block && table[*conn.block].owner != id)
                    conn.block.reset();  // taken over: its answer is dropped
                if (!conn.block)
                    continue;
                const Answers& a = answers[c];
                const int64_t since = now - conn.answerAt - a.latencyMs;
                int64_t due = since < 0 ? 0 : (since / a.everyMs + 1) * int64_t{a.burst};
                if (a.stallAfter >= 0 && conn.answer >= a.stallFrom)
                    due = std::min<int64_t>(due, a.stallAfter);
                Block& b = table[*conn.block];
                const int64_t n = static_cast<int64_t>(std::min<int64_t>(due - conn.delivered, b.end - b.next));
                if (n > 0) {
                    table.Advance(*conn.block, n, now);
                    conn.delivered += n;
                }
                if (table[*conn.block].Complete()) {
                    table[*conn.block].owner = 0;
                    conn.block.reset();
                }
            }
            if (table.AllComplete()) {
                doneAt = now;
                return;
            }
            for (size_t c = 0; c < conns.size(); ++c) {
                Conn& conn = conns[c];
                const int id = static_cast<int>(c) + 1;
                if (conn.block)
                    continue;
                const Work w = Decide(table, id, now);
                if (w.kind == Work::Kind::kTakeOver)
                    takeOvers.push_back({now, id, w.victim, now - table[w.block].moved});
                if (auto b = Apply(table, w, id, now)) {
                    conn = Conn{b, now, 0, conn.answer + 1};
                    ++requests;
                }
            }
        }
    }
};

// Five connections alike, each answer starting `stepMs` after the one before, so that some
// finish early and stand idle beside the others' gaps.
std::vector<Answers> Staggered(Answers a, int stepMs) {
    std::vector<Answers> all;
    for (int i = 0; i < 5; ++i, a.latencyMs += stepMs)
        all.push_back(a);
    return all;
}

TEST(BlockRuleTest, DeliveryPatterns) {
    const Answers fast{10, 10240, 10};                  // about 1 MB/s
    const Answers stallAlways{10, 10240, 10, 8192, 0};  // every answer stops after 8 KiB
    const Answers stallLater{10, 10240, 10, 8192, 1};   // ... every answer but the first
    struct Case {
        const char* name;
        int64_t length;
        std::vector<Answers> answers;  // one per connection
        int64_t doneBy;                // -1: must not complete within the limit
        int minTakeOvers, maxTakeOvers;
        int64_t limitMs = 30000;
    };
    const Case cases[] = {
        // A throttled host: 40 KB/s per connection, in bursts with gaps longer than any
        // single wait a rule could tolerate. Nothing to take over: every connection is as fast.
        {"8 KiB every 200 ms", 400000, Staggered({10, 8192, 200}, 40), 2200, 0, 0},
        {"a second's worth at once", 2000000, Staggered({20, 65536, 1000}, 200), 7100, 0, 0},
        {"gaps of 1.5 s", 400000, Staggered({20, 8192, 1500}, 300), 14800, 0, 0},
        {"steady 1 MB/s", 5000000, std::vector<Answers>(5, fast), 1100, 0, 0},
        // Shares while the slow block is large, then the taker's pace against the owner's.
        {"one at 10 KB/s among four at 1 MB/s", 5000000, {fast, fast, {10, 1024, 100}, fast, fast}, 3500, 1, 1},
        {"one stalls after 8 KiB", 400000, {fast, {10, 10240, 10, 8192}, fast, fast, fast}, 1500, 1, 1},
        // Every answer after the first stalls: the block goes to each connection at most once,
        // then waits for its owner's own time-out and retry.
        {"two that stall on later answers", 100000, {stallLater, stallAlways}, -1, 1, 1, 20000},
        {"three that stall on later answers", 150000, {stallLater, stallLater, stallAlways}, -1, 2, 2, 20000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Simulation sim;
        sim.Run(c.length, c.answers, c.limitMs);
        if (c.doneBy < 0) {
            EXPECT_EQ(sim.doneAt, -1);
        } else {
            EXPECT_NE(sim.doneAt, -1);
            EXPECT_LE(sim.doneAt, c.doneBy);
        }
        EXPECT_GE(static_cast<int>(sim.takeOvers.size()), c.minTakeOvers);
        EXPECT_LE(static_cast<int>(sim.takeOvers.size()), c.maxTakeOvers);
        for (size_t i = 0; i < sim.takeOvers.size(); ++i) {
            const TakeOver& t = sim.takeOvers[i];
            // A stalled owner is relieved soon; a slow one only after a long window.
            EXPECT_TRUE(t.stillFor <= 1500 || t.at >= kPaceWindowMs) << "at " << t.at;
            for (size_t j = i + 1; j < sim.takeOvers.size(); ++j)
                EXPECT_FALSE(sim.takeOvers[j].taker == t.victim && sim.takeOvers[j].victim == t.taker)
                    << "taken back at " << sim.takeOvers[j].at;
        }
        // Each byte written once, by its owner: the blocks tile the file.
        int64_t written = 0;
        for (size_t i = 0; i < sim.table.size(); ++i)
            written += sim.table[i].next - sim.table[i].start;
        EXPECT_LE(written, c.length);
    }
}

TEST(BlockRuleTest, StalledBlockIsRelievedWithinASecondAndAHalf) {
    for (int64_t stallAt : {100, 2000, 3000}) {
        SCOPED_TRACE(stallAt);
        BlockTable t;
        t.Split(400000, 2, 0);
        t.Own(0, 1, 0);
        t.Own(1, 2, 0);
        // Connection 2 delivers 8 KiB every 200 ms until `stallAt`; connection 1 is done.
        for (int64_t now = 200; now <= stallAt; now += 200)
            t.Advance(1, 8192, now);
        t.Advance(0, t[0].end - t[0].next, 50);
        t[0].owner = 0;
        const int64_t last = std::max<int64_t>(0, stallAt / 200 * 200);
        int64_t takenAt = -1;
        for (int64_t now = stallAt; now <= stallAt + 5000 && takenAt < 0; now += 10)
            if (Decide(t, 1, now).kind == Work::Kind::kTakeOver)
                takenAt = now;
        ASSERT_NE(takenAt, -1);
        EXPECT_LE(takenAt - last, 1500);
    }
}

// An idle connection sleeps until the moment NextLookMs names: with no byte more, the rule
// gives it nothing a millisecond before and the other's block at that moment.
TEST(BlockRuleTest, TheNextLookIsTheFirstMomentOfATakeover) {
    struct Case {
        const char* name;
        int64_t ownerGap;  // the longest wait the block had shown
        int64_t at;        // the takeover
    };
    const Case cases[] = {
        {"the owner stalls", 0, 1000 + kStallMs},
        {"the owner is far slower before it stalls", 2000, kPaceWindowMs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlockTable t;
        t.Split(400000, 2, 0);
        t.Own(0, 1, 0);
        t.Own(1, 2, 0);
        // Connection 1 brings its block at 200 KB/s and is done at 1000 ms; connection 2
        // brings 10 KB/s and then nothing.
        for (int64_t now = 100; now <= 1000; now += 100) {
            t.Advance(0, 20000, now);
            t.Advance(1, 1000, now);
        }
        t[0].owner = 0;
        t[1].longestGap = std::max(t[1].longestGap, c.ownerGap);
        ASSERT_EQ(Decide(t, 1, 1000).kind, Work::Kind::kNone);
        EXPECT_EQ(NextLookMs(t, 1, 1000), c.at);
        EXPECT_EQ(Decide(t, 1, c.at - 1).kind, Work::Kind::kNone);
        EXPECT_EQ(Decide(t, 1, c.at).kind, Work::Kind::kTakeOver);
    }
    BlockTable alone;  // nobody else at work: time changes nothing
    alone.Split(1000, 1, 0);
    EXPECT_EQ(NextLookMs(alone, 1, 0), -1);
}

TEST(BlockRuleTest, ShareNeverSplitsInsideTheOwnersWriteInFlight) {
    constexpr int64_t kKiB = 1024;
    struct Case {
        const char* name;
        int64_t left;      // of the owner's block
        int64_t inFlight;  // bytes its owner is writing right now (0: none)
        int64_t from;      // where the share begins, from the owner's next byte (-1: no share)
    };
    const Case cases[] = {
        {"no write: halves", 512 * kKiB, 0, 256 * kKiB},
        {"a small write: halves", 512 * kKiB, 20 * kKiB, 256 * kKiB},
        {"a large write beyond the half: after it", 512 * kKiB, 300 * kKiB, 300 * kKiB},
        {"a write to the block's end: none", 300 * kKiB, 300 * kKiB, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlockTable t;
        t.Split(c.left + 1000, 2, 0);
        t.Own(1, 2, 0);
        t.Advance(0, t[0].end - t[0].next, 0);  // connection 1 is done with its block
        Block& b = t[1];
        b.end = b.next + c.left;
        b.writing = c.inFlight > 0;
        b.writeEnd = b.next + c.inFlight;
        const Work w = Decide(t, 1, 100);
        if (c.from < 0) {
            EXPECT_NE(w.kind, Work::Kind::kShare);
        } else {
            ASSERT_EQ(w.kind, Work::Kind::kShare);
            EXPECT_EQ(w.from - b.next, c.from);
        }
    }
}

}  // namespace
}  // namespace engine
