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

// A second connection joined at 600 ms, when 100 KB had come (200 KB/s); now it is 1000 ms.
GrowInput Trial(int64_t gotSince) {
    GrowInput in = Paced(100000 + gotSince, 2);
    in.trialMs = 600;
    in.trialGot = 100000;
    return in;
}

// The same, with the fastest stretch before it.
GrowInput AfterPace(GrowInput in, int64_t ms, int64_t got) {
    in.trialPaceMs = ms;
    in.trialPaceGot = got;
    return in;
}

// A third connection on trial, joined at 600 ms when two had brought 200 KB/s at best.
GrowInput Third(int64_t gotSince) {
    GrowInput in = AfterPace(Trial(gotSince), 150, 30000);
    in.running = 3;
    return in;
}

TEST(GrowRuleTest, AddsConnectionsOnlyWhenTheRestWouldTakeLong) {
    struct Case {
        const char* name;
        GrowInput in;
        int64_t nowMs;
        GrowStep step;
    };
    constexpr GrowStep kNone{}, kTrial{1, true, false}, kAll{4, false, false}, kDone{0, false, true};
    GrowInput slowSetup = Paced(80000);
    slowSetup.setupMs = 2000;  // a long route: 2.4 s left, 2 s for a new connection to start
    GrowInput almostDone = Paced(390000);
    GrowInput small = Paced(0);
    small.left = 80 * 1024;  // room for two pieces only
    const Case cases[] = {
        {"too early to judge", Paced(4000), 100 + kGrowJudgeMs - 1, kNone},
        {"plainly slow at a glance: 27 KB/s", Glance(Paced(4000), 4000), 100 + kGrowGlanceMs, kAll},
        {"slow, not plainly, at a glance: 160 KB/s", Glance(Paced(24000), 24000), 100 + kGrowGlanceMs, kNone},
        {"a burst, then held back", Glance(Paced(100000), 0), 400, kAll},
        {"nothing yet at a glance", Glance(Paced(0), 0), 100 + kGrowJudgeMs - 1, kNone},
        {"a burst, then nothing for a glance", Stalled(Paced(100000), kGrowGlanceMs), 300, kAll},
        {"a burst, then a moment's pause", Stalled(Paced(100000), kGrowGlanceMs - 1), 300, kNone},
        {"40 KB/s: 9 s left, one on trial", Paced(24000), 700, kTrial},
        {"nothing yet after the judging time", Paced(0), 100 + kGrowJudgeMs, kAll},
        {"fast link: done within the window", Paced(300000), 700, kNone},
        {"rest takes just under the worth", Paced(116000), 700, kNone},
        {"rest takes just over the worth", Paced(114000), 700, kTrial},
        {"slow, but setup costs more", slowSetup, 700, kNone},
        {"little left", almostDone, 5000, kNone},
        {"pieces limit the count", small, 1000, {1, false, false}},
        {"some already running", Paced(24000, 3), 700, kTrial},
        {"already at the maximum", Paced(24000, 5), 700, kNone},
        // The trial: 200 KB/s before it; judged 300 ms after it joined.
        {"trial too young to judge", Trial(200000), 600 + kGrowTrialMs - 1, kNone},
        {"trial doubled the rate: the next on trial", Trial(160000), 1000, kTrial},
        {"trial gained a quarter and a bit", Trial(100001), 1000, kTrial},
        {"trial gained a quarter only: no more", Trial(100000), 1000, kDone},
        {"trial gained nothing: no more", Trial(80000), 1000, kDone},
        {"held back during the trial: the rest join", Stalled(Trial(1000), kGrowGlanceMs), 800, {3, false, false}},
        {"trial beat the slow start, not the best stretch", AfterPace(Trial(100001), 150, 60000), 1000, kDone},
        {"trial beat the best stretch", AfterPace(Trial(100001), 150, 20000), 1000, kTrial},
        // A third on trial: two brought 200 KB/s, so it must bring an eighth more.
        {"third gained an eighth and a bit", Third(90001), 1000, kTrial},
        {"third gained an eighth only: no more", Third(90000), 1000, kDone},
        {"third beat what one brought, not two", Third(50000), 1000, kDone},
    };
    for (const auto& c : cases) {
        const GrowStep step = NextGrowStep(c.in, c.nowMs);
        EXPECT_EQ(step.add, c.step.add) << c.name;
        EXPECT_EQ(step.trial, c.step.trial) << c.name;
        EXPECT_EQ(step.done, c.step.done) << c.name;
    }
}

// The pace the rule is given, tick by tick: the latest whole stretch, the fastest so far
// (the first whole one counts, so a trial is never measured against the slow start), and
// the time since the last byte.
TEST(PaceWatchTest, StretchesAndStalls) {
    struct Tick {
        int64_t nowMs, got;
        int64_t recentMs, recentGot, stalledMs, bestMs, bestGot;
    };
    const Tick ticks[] = {
        {25, 1000, 0, 0, 0, 0, 0},                // no whole stretch yet
        {150, 6000, 150, 6000, 0, 150, 6000},     // the first is the best so far
        {300, 9000, 150, 3000, 0, 150, 6000},     // slower: the best stays
        {475, 30000, 175, 21000, 0, 175, 21000},  // faster over a longer stretch
        {500, 30000, 0, 0, 25, 175, 21000},       // nothing new for 25 ms
        {650, 30000, 175, 0, 175, 175, 21000},    // a stretch without a byte: a stall
    };
    PaceWatch watch;
    watch.Start(0);
    for (const Tick& t : ticks) {
        SCOPED_TRACE(t.nowMs);
        GrowInput in;
        watch.Note(t.nowMs, t.got, &in);
        EXPECT_EQ(in.recentMs, t.recentMs);
        EXPECT_EQ(in.recentGot, t.recentGot);
        EXPECT_EQ(in.stalledMs, t.stalledMs);
        EXPECT_EQ(watch.bestMs(), t.bestMs);
        EXPECT_EQ(watch.bestGot(), t.bestGot);
    }
}

}  // namespace
}  // namespace engine
