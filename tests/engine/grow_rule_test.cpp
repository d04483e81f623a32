#include "engine/grow_rule.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// A 400 KB file on one connection, its length known at 100 ms after a 100 ms setup.
GrowInput Paced(int64_t got, int running = 1, int maximum = 5) {
    GrowInput in;
    in.running = running;
    in.maximum = maximum;
    in.sinceMs = 100;
    in.setupMs = 100;
    in.got = got;
    in.left = 400000 - got;
    return in;
}

// The latest stretch, of the glance's length, brought `got` bytes.
GrowInput Glance(GrowInput in, int64_t got) {
    in.recentMs = kGrowGlanceMs;
    in.recentGot = got;
    return in;
}

GrowInput Stalled(GrowInput in, int64_t ms) {
    in.stalledMs = ms;
    return in;
}

TEST(GrowRuleTest, AddsConnectionsOnlyWhenTheRestWouldTakeLong) {
    struct Case {
        const char* name;
        GrowInput in;
        int64_t nowMs;
        int add;
    };
    GrowInput slowSetup = Paced(80000);
    slowSetup.setupMs = 2000;  // a long route: 2.4 s left, 2 s for a new connection to start
    GrowInput almostDone = Paced(390000);
    GrowInput small = Paced(0);
    small.left = 80 * 1024;  // room for two pieces only
    const Case cases[] = {
        {"too early to judge", Paced(4000), 100 + kGrowJudgeMs - 1, 0},
        {"plainly slow at a glance: 27 KB/s", Glance(Paced(4000), 4000), 100 + kGrowGlanceMs, 4},
        {"slow, not plainly, at a glance: 160 KB/s", Glance(Paced(24000), 24000), 100 + kGrowGlanceMs, 0},
        {"a burst, then held back", Glance(Paced(100000), 0), 400, 4},
        {"nothing yet at a glance", Glance(Paced(0), 0), 100 + kGrowJudgeMs - 1, 0},
        {"a burst, then nothing for a glance", Stalled(Paced(100000), kGrowGlanceMs), 300, 4},
        {"a burst, then a moment's pause", Stalled(Paced(100000), kGrowGlanceMs - 1), 300, 0},
        {"40 KB/s: 9 s left", Paced(24000), 700, 4},
        {"nothing yet after the judging time", Paced(0), 100 + kGrowJudgeMs, 4},
        {"fast link: done within the window", Paced(300000), 700, 0},
        {"rest takes just under the worth", Paced(116000), 700, 0},
        {"rest takes just over the worth", Paced(114000), 700, 4},
        {"slow, but setup costs more", slowSetup, 700, 0},
        {"little left", almostDone, 5000, 0},
        {"pieces limit the count", small, 1000, 1},
        {"some already running", Paced(24000, 3), 700, 2},
        {"already at the maximum", Paced(24000, 5), 700, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConnectionsToAdd(c.in, c.nowMs), c.add) << c.name;
}

}  // namespace
}  // namespace engine
