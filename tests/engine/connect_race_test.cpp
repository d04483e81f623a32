/*
 * Tests RaceConnects, which races connection attempts to a list of addresses under one time-out,
 * and InterleaveFamilies, which reorders resolved addresses by family. ScriptedAttempts plays the
 * sockets' part: each attempt follows its Script, and a simulated clock moves only inside Wait, so
 * the start and end times the cases expect are exact milliseconds rather than measurements. The
 * race calls Start for each new attempt, calls Wait on those still pending, and reads the clock
 * through the lambda passed as its last argument. As the cases show, the next attempt starts 250
 * ms after the last one unless a failure frees the way sooner.
 */
#include "engine/connect_race.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

namespace engine {
namespace {

using platform::ConnectState;
using platform::NetStatus;

// How one scripted attempt goes: fails inside Start, or finishes `afterMs` after its start
// (connected or refused), or never finishes (a black hole).
struct Script {
    // afterMs counts from the attempt's start and is read only for attempts that are not black
    // holes.
    enum Kind { kConnects, kRefused, kFailsAtStart, kBlackHole } kind;
    int afterMs = 0;
};

// Attempts on a script and a clock of their own: Wait moves the clock to the end of its
// wait (none when negative), to the first attempt that finishes within it, or to the stop,
// which wakes it as the race's waker wakes the real wait.
class ScriptedAttempts : public ConnectAttempts {
  public:
    explicit ScriptedAttempts(std::vector<Script> script) : script_(std::move(script)) {}

    // startedAt grows in call order, so FinishAt(i) is right only if Start is called once for each
    // index, in index order.
    bool Start(size_t i) override {
        startedAt.push_back(now);
        return script_[i].kind != Script::kFailsAtStart;
    }

    // The clock jumps to the earliest of three bounds: the wait's end, the earliest finish among
    // the pending attempts, and the stop time. For example, with a black hole started at 0 and ok5
    // started at 250 pending, a long wait ends at 255.
    void Wait(const std::vector<size_t>& pending, int waitMs, ConnectState* states) override {
        int64_t until = waitMs < 0 ? INT64_MAX : now + waitMs;
        for (size_t i : pending)
            until = std::min(until, FinishAt(i));
        if (stopAtMs >= 0)
            until = std::min(until, stopAtMs);
        // Fails the test, and returns with the states unset, when nothing bounds the wait, such as
        // a wait without a limit over black holes alone and no stop.
        ASSERT_LT(until, INT64_MAX) << "a wait without an end";
        now = until;
        // states runs parallel to pending (index k, not i); an attempt due exactly now counts as
        // finished, and a refusal reports kFailed.
        for (size_t k = 0; k < pending.size(); ++k) {
            const size_t i = pending[k];
            states[k] = FinishAt(i) > now                      ? ConnectState::kPending
                        : script_[i].kind == Script::kConnects ? ConnectState::kConnected
                                                               : ConnectState::kFailed;
        }
        // The stop is woken only once the clock has reached it, so the race sees it on return from
        // this wait.
        if (stopAtMs >= 0 && now >= stopAtMs)
            stop->Wake();
    }

    int64_t now = 0;
    std::vector<int64_t> startedAt;
    int64_t stopAtMs = -1;
    platform::Waker* stop = nullptr;

  private:
    // INT64_MAX keeps a black hole from ever winning the min in Wait.
    int64_t FinishAt(size_t i) const {
        return script_[i].kind == Script::kBlackHole ? INT64_MAX : startedAt[i] + script_[i].afterMs;
    }
    std::vector<Script> script_;
};

TEST(ConnectRaceTest, Race) {
    const Script ok5{Script::kConnects, 5}, refused{Script::kRefused, 30}, dead{Script::kBlackHole},
        failsAtStart{Script::kFailsAtStart};
    struct Case {
        const char* name;
        std::vector<Script> script;
        int timeoutMs;
        NetStatus status;
        size_t winner;
        int64_t endsAt;
        std::vector<int64_t> startedAt;
    };
    // Trace of "a later failure frees the way too": the black hole starts at 0, the refusal at 250
    // and fails at 280, ok5 starts at once and connects at 285. For the time-out case, attempts
    // start at 0, 250 and 500; a fourth would be due at 750, after the race ends at 600.
    const Case cases[] = {
        {"one address", {ok5}, 5000, NetStatus::kOk, 0, 5, {0}},
        {"black-holed first, next after 250 ms", {dead, ok5}, 5000, NetStatus::kOk, 1, 255, {0, 250}},
        {"a refusal starts the next at once", {refused, ok5}, 5000, NetStatus::kOk, 1, 35, {0, 30}},
        {"a failure at start starts the next at once",
         {failsAtStart, failsAtStart, ok5},
         5000,
         NetStatus::kOk,
         2,
         5,
         {0, 0, 0}},
        {"a later failure frees the way too", {dead, refused, ok5}, 5000, NetStatus::kOk, 2, 285, {0, 250, 280}},
        {"the earlier attempt may still win",
         {{Script::kConnects, 400}, {Script::kConnects, 300}},
         5000,
         NetStatus::kOk,
         0,
         400,
         {0, 250}},
        {"the later attempt may win", {{Script::kConnects, 1000}, ok5}, 5000, NetStatus::kOk, 1, 255, {0, 250}},
        {"every address refused", {refused, refused, refused}, 5000, NetStatus::kConnectFailed, 0, 90, {0, 30, 60}},
        {"every address failing at start", {failsAtStart, failsAtStart}, 5000, NetStatus::kConnectFailed, 0, 0, {0, 0}},
        {"no address", {}, 5000, NetStatus::kConnectFailed, 0, 0, {}},
        {"the time-out bounds the whole race",
         {dead, dead, dead, dead},
         600,
         NetStatus::kTimedOut,
         0,
         600,
         {0, 250, 500}},
        {"a winner just before the time-out", {dead, {Script::kConnects, 340}}, 600, NetStatus::kOk, 1, 590, {0, 250}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedAttempts attempts(c.script);
        platform::Waker stop;
        RaceResult r = RaceConnects(c.script.size(), c.timeoutMs, stop, attempts, [&] { return attempts.now; });
        EXPECT_EQ(r.status, c.status);
        // The winner is checked only on success, because the cases give 0 where it means nothing.
        if (c.status == NetStatus::kOk) {
            EXPECT_EQ(r.winner, c.winner);
        }
        EXPECT_EQ(attempts.now, c.endsAt);
        EXPECT_EQ(attempts.startedAt, c.startedAt);
    }
}

TEST(ConnectRaceTest, StopEndsTheRaceAtOnce) {
    // Without a time-out, every wait lasts until an attempt is due or the stop wakes it.
    ScriptedAttempts attempts({{Script::kBlackHole}, {Script::kBlackHole}});
    platform::Waker stop;
    attempts.stop = &stop;
    // By 400 ms the second black hole has started, at 250, and neither can finish, so only the
    // stop ends the wait, and the race returns kStopped at exactly 400.
    attempts.stopAtMs = 400;
    RaceResult r = RaceConnects(2, 0, stop, attempts, [&] { return attempts.now; });
    EXPECT_EQ(r.status, NetStatus::kStopped);
    EXPECT_EQ(attempts.now, 400);
    EXPECT_EQ(attempts.startedAt, (std::vector<int64_t>{0, 250}));
}

TEST(ConnectRaceTest, InterleaveFamilies) {
    // Each address is named by its family and its rank in the resolver's answer.
    auto make = [](const std::string& names) {
        std::vector<platform::SocketAddress> out;
        // Each address takes three characters, family, rank and a space; i + 1 < size needs only
        // the first two, so the last space is optional.
        for (size_t i = 0; i + 1 < names.size(); i += 3) {
            platform::SocketAddress a;
            a.v6 = names[i] == '6';
            // length carries only the rank letter, so that show can print it back.
            a.length = names[i + 1];
            out.push_back(a);
        }
        return out;
    };
    auto show = [](const std::vector<platform::SocketAddress>& list) {
        std::string out;
        for (const auto& a : list)
            out += std::string(a.v6 ? "6" : "4") + static_cast<char>(a.length) + " ";
        return out;
    };
    struct Case {
        const char *in, *out;
    };
    // As the cases show, the first address's family leads, the families then alternate, and the
    // surplus of one family keeps its order at the end: "6a 4a 4b 4c 6b " gives "6a 4a 6b 4b 4c ".
    const Case cases[] = {
        {"", ""},
        {"6a 6b 6c 4a ", "6a 4a 6b 6c "},
        {"4a 6a 6b 4b ", "4a 6a 4b 6b "},
        {"4a 4b ", "4a 4b "},
        {"6a 4a 4b 4c 6b ", "6a 4a 6b 4b 4c "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(show(InterleaveFamilies(make(c.in))), c.out);
    }
}

}  // namespace
}  // namespace engine
