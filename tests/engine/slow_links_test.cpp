// The engine on slow and flaky links: answers in bursts with gaps between them, and a
// server that cuts every answer after a random amount.
#include <gtest/gtest.h>

#include <string>

#include "engine_fixture.h"

namespace enginetest {
namespace {

using engine::Download;
using testsupport::FileOptions;
using testsupport::LockstepLink;
using testsupport::MakeContent;
using testsupport::ServeFile;

class SlowLinksTest : public EngineTest {};

TEST_F(SlowLinksTest, PacedAnswersCompleteOnFewConnections) {
    struct Case {
        const char* name;
        size_t size;
        int burst;
        int everyMs;
        engine::TaskPolicy policy;
        size_t startWith;  // answers under way before the link's time moves
        int connections;   // opened, one request each
    };
    const Case cases[] = {
        // The window's five from the start: none has a reason to take over another's block.
        {"8 KiB every 200 ms", 400000, 8192, 200, engine::TaskPolicy::Window(), 5, 5},
        {"64 KiB every second", 600000, 65536, 1000, engine::TaskPolicy::Window(), 5, 5},
        {"1 KiB every 50 ms", 100000, 1024, 50, engine::TaskPolicy::Window(), 5, 5},
        // Not qzln-get's way here: its growth glances at a stall on a timed look, which waits
        // on the real clock while the link's time runs on with the bytes.
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log_.Reset();
        server_.ClearRequests();
        const int acceptedBefore = server_.Accepted();
        auto content = MakeContent(c.size, static_cast<uint32_t>(c.everyMs));
        // A step of the link is one gap: every answer gets its burst, then the link's time
        // moves on by the gap. The bursts are the link's, so a loaded machine cannot hold one
        // back and show the engine a stall that the host never made.
        FileOptions o;
        o.lockstep = std::make_shared<LockstepLink>(c.burst * 1000 / c.everyMs, LockstepLink::Pace::kPerAnswer,
                                                    int64_t{c.everyMs} * 1000);
        o.lockstep->StartWith(c.startWith);
        o.keepAlive = c.policy.reuse == engine::Reuse::kKeepAlive;
        std::string name = "/paced" + std::to_string(&c - cases) + ".mp3";
        server_.Route(name, ServeFile(content, o));
        Download d;
        engine::TaskOptions options;
        options.policy = c.policy;
        RunTask(d, ToolParam(server_.BaseUrl() + name, Path(name.substr(1))), options, o.lockstep.get());
        EXPECT_TRUE(SameBytes(ReadFile(dir_ / name.substr(1)), *content));
        EXPECT_EQ(log_.Count(ui::kEventConnectionFailed), 0);
        // Every connection is as fast as the others, however long the gaps: no takeover.
        EXPECT_EQ(server_.Accepted() - acceptedBefore, c.connections);
        EXPECT_EQ(server_.RequestCount(), static_cast<size_t>(c.connections));
    }
}

TEST_F(SlowLinksTest, ShortFileGetsMoreConnectionsOnlyWhenSlow) {
    // qzln-get's way: a file under the 1 MiB threshold starts on one connection.
    engine::TaskOptions options;
    options.minBytesPerConnection = 1024 * 1024;
    options.policy.ranges = engine::Ranges::kClosed;
    options.policy.reuse = engine::Reuse::kKeepAlive;
    // Both on the link, whose time is the engine's: a loaded machine can neither make the
    // slow row look fast nor the fast one slow.
    struct Case {
        const char* name;
        int bytesPerSecond;  // each answer's own
        int connections;     // connections opened, one request each
    };
    const Case cases[] = {
        // 40 KB/s would take 10 s on one: at the first glance the task opens the four more it
        // may use, and the first asks again for its own part beside them.
        {"40 KB/s", 40000, 6},
        // The whole file in a tenth of a second of the link's time, shorter than any stretch
        // the rule judges: one connection, however long a loaded machine takes.
        {"fast", 4000000, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log_.Reset();
        server_.ClearRequests();
        const int acceptedBefore = server_.Accepted();
        auto content = MakeContent(400000, static_cast<uint32_t>(c.bytesPerSecond));
        FileOptions o;
        o.keepAlive = true;
        o.lockstep = std::make_shared<LockstepLink>(c.bytesPerSecond, LockstepLink::Pace::kPerAnswer);
        std::string name = "/short" + std::to_string(&c - cases) + ".mp3";
        server_.Route(name, ServeFile(content, o));
        Download d;
        RunTask(d, ToolParam(server_.BaseUrl() + name, Path(name.substr(1))), options, o.lockstep.get());
        EXPECT_TRUE(SameBytes(ReadFile(dir_ / name.substr(1)), *content));
        EXPECT_EQ(log_.Count(ui::kEventConnectionFailed), 0);
        EXPECT_EQ(server_.Accepted() - acceptedBefore, c.connections);
        EXPECT_EQ(server_.RequestCount(), static_cast<size_t>(c.connections));
    }
}

TEST_F(SlowLinksTest, CutAnswersGoOnFromWhereTheyStopped) {
    // qzln-get's limit of three failures in a row: the cuts come after bytes, so none counts.
    retry_.maxRetries = 3;
    auto content = MakeContent(20 * 1024 * 1024, 7);
    FileOptions o;
    o.cutMin = 512 * 1024;
    o.cutMax = 3 * 1024 * 1024;
    server_.Route("/cut.mp3", ServeFile(content, o));
    engine::TaskParam p = ToolParam(server_.BaseUrl() + "/cut.mp3", Path("cut.mp3"));
    p.connections = 1;
    Download d;
    RunTask(d, p);
    EXPECT_TRUE(SameBytes(ReadFile(dir_ / "cut.mp3"), *content));
    EXPECT_EQ(log_.Count(ui::kEventConnectionFailed), 0);
    // Each request goes on further than the one before, where the cut answer stopped.
    auto requests = server_.Requests();
    ASSERT_GE(requests.size(), 7u);
    EXPECT_LE(requests.size(), 20 * 2 + 1u);
    EXPECT_FALSE(requests[0].Header("Range"));
    long long from = 0;
    for (size_t i = 1; i < requests.size(); ++i) {
        std::string range = requests[i].Header("Range").value_or("");
        ASSERT_EQ(range.rfind("bytes=", 0), 0u) << range;
        long long at = std::stoll(range.substr(6));
        EXPECT_GE(at, from + 512 * 1024) << range;
        from = at;
    }
}

}  // namespace
}  // namespace enginetest
