// The real qzln-get on a test network of its own (tests/support/testnet.sh, started by
// ctest): the name dual.qzln.test gives ::1 first and 127.0.0.1 second, TCP over IPv6 goes
// nowhere, and a name missing from the hosts file does not exist.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "run_program.h"
#include "support/http_test_server.h"

namespace fs = std::filesystem;
using clitest::Finished;
using clitest::JsonField;

namespace {

// Less than one connect time-out or retry pause (5 s each), which is what a fall-back by
// time-out or a retry would add: the program's own count, without its start.
constexpr double kWithoutWaiting = 4.0;

class Reach : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("QZLN_TESTNET"))
            GTEST_SKIP() << "runs on the test network only (ctest starts it)";
        char tmpl[] = "/tmp/qzln-reach-XXXXXX";
        root_ = mkdtemp(tmpl);
        scratch_ = (root_ / "scratch").string();
        fs::create_directories(scratch_);
    }
    void TearDown() override {
        server_.Stop();
        if (!root_.empty())
            fs::remove_all(root_);
    }
    std::string Port() const { return std::to_string(server_.Port()); }

    testsupport::HttpTestServer server_;
    fs::path root_;
    std::string scratch_;
};

// The page and its audio both through the name: each connect leaves the dead address after
// 250 ms for the next, so both come without a retry and well before a time-out.
TEST_F(Reach, BlackHoledIpv6) {
    auto content = testsupport::MakeContent(2 << 20, 7);
    server_.Route("/play/t.html", testsupport::Respond(200, "<html><script>var u=s_str+\"t.m4a\"}];</script></html>"));
    server_.Route("/mp3/t.mp3", testsupport::ServeFile(content));
    const std::string host = "dual.qzln.test:" + Port();
    Finished f = clitest::Run(
        {"-d", root_.string(), "--media-host", host, "--json", "http://" + host + "/play/t.html"}, scratch_);
    EXPECT_EQ(f.exitCode, 0) << f.out << f.err;
    EXPECT_EQ(JsonField(f.out, "outcome"), "complete") << f.out;
    EXPECT_EQ(JsonField(f.out, "retries"), "0") << f.out;
    EXPECT_LT(std::stod(JsonField(f.out, "seconds")), kWithoutWaiting) << f.out;
    std::ifstream in(root_ / "t.mp3", std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == *content);
}

// The resolver's definite answer ends the address at once, for a page and for an audio
// address alike.
TEST_F(Reach, NameThatDoesNotExist) {
    struct Case {
        std::string path, reasonStart;
    };
    const Case cases[] = {
        {"/mp3/t.mp3", "host not found: nosuch.qzln.test"},
        {"/play/t.html", "page could not be fetched: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Finished f =
            clitest::Run({"-d", root_.string(), "--json", "http://nosuch.qzln.test:" + Port() + c.path}, scratch_);
        EXPECT_EQ(f.exitCode, 1) << f.out << f.err;
        EXPECT_EQ(JsonField(f.out, "reason").rfind(c.reasonStart, 0), 0u) << f.out;
        EXPECT_EQ(JsonField(f.out, "retries"), "0") << f.out;
        EXPECT_LT(std::stod(JsonField(f.out, "seconds")), kWithoutWaiting) << f.out;
    }
    EXPECT_EQ(server_.Accepted(), 0);
}

}  // namespace
