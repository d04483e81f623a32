// A host's connection budget, as tables of refusal patterns on a simulated clock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/host_budget.h"

namespace {

using engine::HostBudget;

// One step of a pattern: at `t` ms, `op` on the budget, then the limit it must have.
// Ops: 'T' takes a slot (`ok` says whether it must get one), 'S' marks one served,
// 'R' a refusal, 'G' gives back a served slot, 'g' an unserved one.
struct Step {
    int64_t t;
    char op;
    int limit;
    bool ok = true;
};

struct Pattern {
    const char* name;
    int maximum;
    std::vector<Step> steps;
};

TEST(HostBudget, LearnsTheLimitFromRefusalsAndCreepsBack) {
    const Pattern patterns[] = {
        {"a host of two: four at once, two refused",
         6,
         {{0, 'T', 6}, {0, 'T', 6}, {0, 'T', 6}, {0, 'T', 6},
          {10, 'S', 6}, {10, 'S', 6},
          {12, 'R', 3}, {12, 'g', 3},   // refused beside three others
          {13, 'R', 2}, {13, 'g', 2},   // ... beside the two being served
          {1100, 'T', 2, false},        // the refused one waits its turn
          {2100, 'G', 2}, {2100, 'T', 2}, {2110, 'S', 2}}},
        {"after a while of answers one more, refused again",
         6,
         {{0, 'T', 6}, {0, 'T', 6}, {0, 'T', 6}, {5, 'S', 6}, {5, 'S', 6}, {10, 'R', 2}, {10, 'g', 2},
          {1000, 'G', 2}, {1000, 'T', 2}, {1010, 'S', 2},
          {3000, 'T', 2, false},        // too soon
          {4010, 'T', 3},               // earned: a probe
          {4020, 'R', 2}, {4020, 'g', 2},
          {8000, 'T', 2, false},        // no answer since the last refusal: no raise
          {8000, 'G', 2}, {8000, 'T', 2}, {8005, 'S', 2},
          {8010, 'T', 2, false},        // answered, but less than a while after the refusal
          {8030, 'T', 3}}},
        {"a host that lets the probe in keeps rising to the maximum",
         4,
         {{0, 'T', 4}, {0, 'T', 4}, {2, 'R', 1}, {2, 'g', 1}, {3, 'S', 1},
          {4002, 'T', 2}, {4003, 'S', 2},
          {8003, 'T', 3}, {8004, 'S', 3},
          {12004, 'T', 4}, {12005, 'S', 4},
          {99999, 'T', 4, false}}},     // never above the maximum
        {"a lone refusal says busy, not a limit",
         6,
         {{0, 'T', 6}, {5, 'R', 6}, {5, 'g', 6}, {1005, 'T', 6}, {1006, 'R', 6}}},
        {"never below one",
         3,
         {{0, 'T', 3}, {0, 'T', 3}, {1, 'R', 1}, {1, 'g', 1}, {2, 'R', 1}, {2, 'g', 1},
          {3, 'T', 1}, {3, 'T', 1, false}}},
    };
    for (const Pattern& p : patterns) {
        SCOPED_TRACE(p.name);
        HostBudget b(p.maximum);
        for (size_t i = 0; i < p.steps.size(); ++i) {
            const Step& s = p.steps[i];
            SCOPED_TRACE("step " + std::to_string(i) + " '" + s.op + "' at " + std::to_string(s.t));
            switch (s.op) {
                case 'T':
                    EXPECT_EQ(b.Take(s.t), s.ok);
                    break;
                case 'S':
                    b.Served();
                    break;
                case 'R':
                    b.Refused(s.t);
                    break;
                case 'G':
                case 'g':
                    b.Give(s.op == 'G');
                    break;
            }
            EXPECT_EQ(b.limit(), s.limit);
        }
    }
}

// Many threads at once never hold more slots of one host than its maximum, and a waiter
// gets a slot as soon as one is given back.
TEST(HostBudgets, NeverMoreThanTheMaximumAtOnce) {
    engine::HostBudgets budgets(3);
    platform::Waker stop;
    std::atomic<int> holding{0}, most{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            platform::Waker mine;  // a waiter's own, as each connection has
            for (int k = 0; k < 50; ++k) {
                ASSERT_TRUE(budgets.Acquire("http://a:80", true, mine));
                int now = ++holding;
                for (int m = most.load(); now > m && !most.compare_exchange_weak(m, now);) {
                }
                std::this_thread::yield();
                --holding;
                budgets.Release("http://a:80", false);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_LE(most.load(), 3);
    EXPECT_EQ(budgets.PeakInUse(), most.load());
    // Another host has a budget of its own.
    ASSERT_TRUE(budgets.Acquire("http://a:80", false, stop));
    ASSERT_TRUE(budgets.Acquire("http://a:80", false, stop));
    ASSERT_TRUE(budgets.Acquire("http://a:80", false, stop));
    EXPECT_FALSE(budgets.Acquire("http://a:80", false, stop));
    EXPECT_TRUE(budgets.Acquire("http://b:80", false, stop));
    stop.Wake();
    EXPECT_FALSE(budgets.Acquire("http://a:80", true, stop));  // a stop ends the wait
}

// A waiter has no timer to look again: a slot given back, or a stop, is what ends its wait.
TEST(HostBudgets, AWaiterWakesForAFreedSlotOrAStop) {
    engine::HostBudgets budgets(1);
    platform::Waker first, second;
    ASSERT_TRUE(budgets.Acquire("http://a:80", false, first));
    bool got = false;
    std::thread waiter([&] { got = budgets.Acquire("http://a:80", true, second); });
    budgets.Release("http://a:80", false);
    waiter.join();
    EXPECT_TRUE(got);

    got = true;
    std::thread stopped([&] { got = budgets.Acquire("http://a:80", true, first); });
    first.Wake();
    stopped.join();
    EXPECT_FALSE(got);
}

// The time at which a full budget earns a slot again, which a waiter waits for.
TEST(HostBudget, RaiseDueAfterAnswersWithoutRefusal) {
    HostBudget b(3);
    EXPECT_EQ(b.RaiseDueMs(), INT64_MAX);  // at its maximum
    ASSERT_TRUE(b.Take(0));
    ASSERT_TRUE(b.Take(0));
    b.Refused(100);                        // down to one
    EXPECT_EQ(b.RaiseDueMs(), INT64_MAX);  // no answer since
    b.Served();
    b.Give(true);  // one slot held, all there is
    EXPECT_EQ(b.RaiseDueMs(), 100 + HostBudget::kRaiseAfterMs);
    EXPECT_FALSE(b.Take(100 + HostBudget::kRaiseAfterMs - 1));
    EXPECT_TRUE(b.Take(100 + HostBudget::kRaiseAfterMs));
}

}  // namespace
