// The real qzln-get against hosts that ration their clients: busy answers waited out as
// told, a list under a connection limit without a loss, the budget and the bandwidth cap of
// a run, and the pause between the files of a host.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <map>

#include "engine/http_date.h"
#include "run_program.h"
#include "support/http_test_server.h"
#include "support/rationing_host.h"

namespace fs = std::filesystem;
using clitest::Finished;
using clitest::JsonField;
using testsupport::RationingHost;
using std::chrono::milliseconds;

namespace {

class Rationing : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qzln-ration-XXXXXX";
        root_ = mkdtemp(tmpl);
        dir_ = root_ / "music";
        scratch_ = (root_ / "scratch").string();
        fs::create_directory(scratch_);
    }
    void TearDown() override {
        server_.Stop();
        fs::remove_all(root_);
    }
    std::string Url(const std::string& path) const { return server_.BaseUrl() + path; }
    Finished Get(std::vector<std::string> args, const std::vector<std::string>& paths) {
        args.insert(args.begin(), {"-q", "--json", "-d", dir_.string()});
        for (const std::string& p : paths)
            args.push_back(Url(p));
        return clitest::Run(args, scratch_);
    }
    std::map<std::string, std::string> ByAddress(const std::string& out) const {
        std::map<std::string, std::string> objects;
        for (const std::string& line : clitest::Lines(out))
            objects[JsonField(line, "address")] = line;
        return objects;
    }

    testsupport::HttpTestServer server_;
    RationingHost host_{server_};
    fs::path root_, dir_;
    std::string scratch_;
};

TEST_F(Rationing, BusyAnswersAreWaitedOutNeverAskedSooner) {
    const int64_t nowUnix =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    struct Case {
        const char* path;
        std::vector<RationingHost::Answer> busy;
        int64_t leastMs;  // between a busy answer and the next request
    };
    // --max-wait 2: a huge Retry-After waits 2 s; a malformed one or one in the past backs
    // off from 1 s (less a fifth at most).
    const std::vector<Case> cases = {
        {"/a.mp3", {{503, "1"}, {503, "1"}}, 1000},
        {"/b.mp3", {{429, "1"}, {429, "1"}}, 1000},
        {"/c.mp3", {{503, engine::FormatHttpDate(nowUnix + 2)}}, 0},  // checked on the wall clock below
        {"/d.mp3", {{503, "soon"}}, 800},
        {"/e.mp3", {{503, "99999"}}, 2000},
        {"/f.mp3", {{503, engine::FormatHttpDate(nowUnix - 60)}}, 800},
    };
    std::vector<std::string> paths;
    std::map<std::string, std::shared_ptr<const std::string>> contents;
    for (const Case& c : cases) {
        contents[c.path] = testsupport::MakeContent(30000, static_cast<uint32_t>(c.path[1]));
        host_.Serve(c.path, contents[c.path], {}, c.busy);
        paths.push_back(c.path);
    }
    Finished run = Get({"-j", "4", "--max-wait", "2"}, paths);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    auto objects = ByAddress(run.out);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(clitest::ReadFile(dir_ / (c.path + 1)), *contents[c.path]);
        EXPECT_EQ(JsonField(objects[Url(c.path)], "retries"), std::to_string(c.busy.size())) << objects[Url(c.path)];
        const auto log = host_.LogFor(c.path);
        ASSERT_EQ(log.size(), c.busy.size() + 1);
        for (size_t i = 1; i < log.size(); ++i)
            EXPECT_GE(log[i].at - log[i - 1].at, milliseconds(c.leastMs)) << "request " << i;
    }
    // The date is a time of the wall clock: nothing came before it.
    EXPECT_GE(host_.LogFor("/c.mp3").back().wallAt, std::chrono::system_clock::from_time_t(nowUnix + 2));
}

// nginx's limit_conn 2 with 503 and Retry-After: 1, six files at four at once: every file
// right, the refused ones waited for their turn, few refusals.
TEST_F(Rationing, ListUnderAConnectionLimitLosesNothing) {
    host_.Limit(2, "1");
    testsupport::FileOptions paced;
    paced.bytesPerSecond = 600000;
    paced.keepAlive = true;
    std::vector<std::string> paths;
    std::map<std::string, std::shared_ptr<const std::string>> contents;
    for (int i = 0; i < 6; ++i) {
        const std::string path = "/l" + std::to_string(i) + ".mp3";
        contents[path] = testsupport::MakeContent(600000, static_cast<uint32_t>(100 + i));
        host_.Serve(path, contents[path], paced);
        paths.push_back(path);
    }
    Finished run = Get({"-j", "4"}, paths);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (const std::string& p : paths)
        EXPECT_EQ(clitest::ReadFile(dir_ / p.substr(1)), *contents[p]) << p;
    EXPECT_LE(host_.Refused(), 2 * 6);
}

// A host without limits still never gets more requests at once than --max-per-host, and
// the run's bytes come no faster than --limit-rate allows (a second's worth in hand).
TEST_F(Rationing, BudgetAndRateHoldOverTheRun) {
    testsupport::FileOptions paced;
    paced.bytesPerSecond = 2000000;
    std::vector<std::string> slow, fast;
    for (int i = 0; i < 3; ++i) {
        // Two connections' worth each: six wanted at once.
        const std::string path = "/m" + std::to_string(i) + ".mp3";
        host_.Serve(path, testsupport::MakeContent(2500000, static_cast<uint32_t>(200 + i)), paced);
        slow.push_back(path);
        const std::string other = "/n" + std::to_string(i) + ".mp3";
        host_.Serve(other, testsupport::MakeContent(1500000, static_cast<uint32_t>(210 + i)));
        fast.push_back(other);
    }
    Finished budget = Get({"-j", "3", "-n", "4", "--max-per-host", "3"}, slow);
    EXPECT_EQ(budget.exitCode, 0) << budget.err;
    EXPECT_LE(host_.PeakInProgress(), 3);
    EXPECT_EQ(host_.Refused(), 0);

    const auto start = std::chrono::steady_clock::now();
    // 4.5 MB at 2 MiB/s, less the second's worth in hand, would take 1.15 s; each connection
    // is charged for a read once it came, so up to a read each runs ahead of the cap. At
    // least half a second, then: without the cap, loopback brings it in a few hundredths.
    Finished limited = Get({"-j", "3", "--limit-rate", "2M"}, fast);
    EXPECT_EQ(limited.exitCode, 0) << limited.err;
    EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(500));
}

TEST_F(Rationing, WaitBetweenTheFilesOfOneHost) {
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        const std::string path = "/w" + std::to_string(i) + ".mp3";
        host_.Serve(path, testsupport::MakeContent(20000, static_cast<uint32_t>(300 + i)));
        paths.push_back(path);
    }
    Finished run = Get({"--wait", "0.6"}, paths);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const auto log = host_.Log();
    ASSERT_EQ(log.size(), 3u);
    for (size_t i = 1; i < log.size(); ++i)
        EXPECT_GE(log[i].at - log[i - 1].at, milliseconds(600)) << i;
}

}  // namespace
