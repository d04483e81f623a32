// The engine on the reachability test network (tests/support/testnet.sh, started by ctest):
// dual.qzln.test gives ::1 first and 127.0.0.1 second, TCP over IPv6 goes nowhere, and a
// name missing from the hosts file does not exist.
#include <chrono>
#include <cstdlib>

#include "engine_fixture.h"

namespace enginetest {
namespace {

using engine::Download;

class ReachTest : public EngineTest {
  protected:
    void SetUp() override {
        if (!std::getenv("QZLN_TESTNET"))
            GTEST_SKIP() << "runs on the test network only (ctest starts it)";
        EngineTest::SetUp();
    }
};

// Every connection of the task leaves the dead address after 250 ms for the next, instead
// of timing out on it (5 s) and trying it again.
TEST_F(ReachTest, BlackHoledIpv6) {
    auto content = testsupport::MakeContent(2 << 20, 9);
    server_.Route("/mp3/t.mp3", testsupport::ServeFile(content));
    Download d;
    const auto start = std::chrono::steady_clock::now();
    RunTask(d, ToolParam("http://dual.qzln.test:" + std::to_string(server_.Port()) + "/mp3/t.mp3", Path("t.mp3")));
    EXPECT_TRUE(SameBytes(ReadFile(dir_ / "t.mp3"), *content));
    EXPECT_EQ(engine::GetTaskReport(d).retries, 0);
    EXPECT_EQ(log_.Count(ui::kEventConnectionFailed), 0);
    // A connect that waited out its time-out on the dead address would take 5 s alone.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4000));
}

// A name that does not exist: the window's task (no options) keeps trying as after any
// network failure; the terminal program's ends at once and names the host.
TEST_F(ReachTest, NameThatDoesNotExist) {
    const std::string address = "http://nosuch.qzln.test:" + std::to_string(server_.Port()) + "/mp3/t.mp3";
    {
        Download d;
        ASSERT_TRUE(engine::AddTask(d, ToolParam(address, Path("w.mp3"))));
        // Its first failure is a wait before it asks again, as after a network failure.
        engine::TaskReport report;
        for (int i = 0; i < 10000 && (report = engine::GetTaskReport(d)).retries == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_GE(report.retries, 1);
        EXPECT_EQ(report.waitStatus, 0);
        EXPECT_TRUE(engine::IsBusy(d));
        EXPECT_EQ(log_.Count(ui::kEventTaskEnded), 0);
    }  // stopped here
    log_.Reset();
    Download d;
    engine::TaskOptions options;
    options.policy.unknownHost = engine::UnknownHost::kFinal;
    ASSERT_TRUE(engine::AddTask(d, ToolParam(address, Path("t.mp3")), options));
    // At once: without a wait to ask again.
    EXPECT_TRUE(log_.WaitFor(ui::kEventTaskEnded, 20000));
    engine::TaskReport report = engine::GetTaskReport(d);
    EXPECT_EQ(report.retries, 0);
    EXPECT_EQ(report.failure, engine::Failure::kHostNotFound);
    EXPECT_EQ(report.host, "nosuch.qzln.test");
    EXPECT_EQ(server_.Accepted(), 0);
}

}  // namespace
}  // namespace enginetest
