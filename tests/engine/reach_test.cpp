// The engine on the reachability test network (tests/support/testnet.sh, started by ctest):
// dual.qzln.test gives ::1 first and 127.0.0.1 second, and TCP over IPv6 goes nowhere.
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
// of timing out on it and trying it again.
TEST_F(ReachTest, BlackHoledIpv6) {
    auto content = testsupport::MakeContent(2 << 20, 9);
    server_.Route("/mp3/t.mp3", testsupport::ServeFile(content));
    Download d;
    auto start = std::chrono::steady_clock::now();
    RunTask(d, ToolParam("http://dual.qzln.test:" + std::to_string(server_.Port()) + "/mp3/t.mp3", Path("t.mp3")));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_TRUE(SameBytes(ReadFile(dir_ / "t.mp3"), *content));
}

}  // namespace
}  // namespace enginetest
