// The window's engine against hosts that ration their clients: a refused connection beside
// one that is being served leaves its block to it and asks no more; a busy answer on the
// only connection is asked again after the pause, or after a longer Retry-After up to the cap.
#include <gtest/gtest.h>

#include <chrono>

#include "engine/http_date.h"
#include "engine_fixture.h"
#include "support/rationing_host.h"

namespace enginetest {
namespace {

using Clock = std::chrono::steady_clock;
using testsupport::RationingHost;

class RationingTest : public EngineTest {};

TEST_F(RationingTest, RefusedConnectionsLeaveTheirBlocksAndAskNoMore) {
    RationingHost host(server_);
    host.Limit(2, "1");
    auto content = testsupport::MakeContent(600000, 21);
    testsupport::FileOptions paced;
    paced.bytesPerSecond = 300000;  // long enough that the refusals come while both are served
    host.Serve("/r.mp3", content, paced);
    engine::Download d;
    RunTask(d, ToolParam(server_.BaseUrl() + "/r.mp3", Path("r.mp3")));
    EXPECT_TRUE(SameBytes(ReadFile(dir_ / "r.mp3"), *content));
    // Three of the five at least were refused (one more when a connection asks for its next
    // block before the host has counted its last answer done), none twice: each gave its
    // block to those let in and ended, where a retry would ask again every pause (20 ms here).
    EXPECT_GE(host.Refused(), 3);
    EXPECT_LE(host.Refused(), 5);
    EXPECT_EQ(log_.Count(ui::kEventConnectionFailed), host.Refused());
    EXPECT_LE(host.PeakInProgress(), 2);
}

TEST_F(RationingTest, BusyAnswerOnTheOnlyConnectionWaitsThePauseOrALongerRetryAfter) {
    struct Case {
        const char* name;
        RationingHost::Answer busy;
        int pauseMs;      // the engine's retry pause, shortened for the test
        int maxWaitMs;    // the cap
        int64_t leastMs;  // the least time between the two requests
    };
    const Case cases[] = {
        {"503, Retry-After longer than the pause", {503, "1"}, 300, 60000, 1000},
        {"429, Retry-After shorter than the pause", {429, "1"}, 1200, 60000, 1200},
        {"503 without Retry-After: the pause", {503, ""}, 300, 60000, 300},
        {"503, Retry-After as a date", {503, "DATE"}, 300, 60000, 1000},
        {"503, a huge Retry-After: the cap", {503, "99999"}, 300, 800, 800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_.Reset();
        retry_.pauseMs = c.pauseMs;
        RationingHost host(server_);
        auto content = testsupport::MakeContent(15000, static_cast<uint32_t>(&c - cases));
        const std::string name = "b" + std::to_string(&c - cases) + ".mp3";
        // A date two seconds ahead, cut to its second: a wait of one to two seconds.
        const int64_t nowUnix = std::chrono::duration_cast<std::chrono::seconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count();
        RationingHost::Answer busy = c.busy;
        if (busy.retryAfter == "DATE")
            busy.retryAfter = engine::FormatHttpDate(nowUnix + 2);
        host.Serve("/" + name, content, {}, {busy});
        engine::TaskOptions options;
        options.maxWaitMs = c.maxWaitMs;
        engine::Download d;
        RunTask(d, ToolParam(server_.BaseUrl() + "/" + name, Path(name)), options);
        EXPECT_TRUE(SameBytes(ReadFile(dir_ / name), *content));
        EXPECT_EQ(log_.Count(ui::kEventConnectionFailed), 0);
        const auto log = host.LogFor("/" + name);
        ASSERT_EQ(log.size(), 2u);
        EXPECT_GE(log[1].at - log[0].at, std::chrono::milliseconds(c.leastMs));
        if (c.busy.retryAfter == "DATE") {
            EXPECT_GE(log[1].wallAt, std::chrono::system_clock::from_time_t(static_cast<time_t>(nowUnix + 2)));
        }
    }
}

}  // namespace
}  // namespace enginetest
