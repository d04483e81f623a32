// Requests that fit the file (the terminal program's task options) against the local
// server: a list of small files over one kept connection, closed ranges for the blocks of
// a split file, and servers that close anyway or send more than was asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "engine/connection_pool.h"
#include "engine_fixture.h"

namespace enginetest {
namespace {

using engine::Download;
using engine::TaskOptions;
using testsupport::FileOptions;
using testsupport::LockstepLink;
using testsupport::MakeContent;
using testsupport::ServeFile;

constexpr int64_t kMiB = 1024 * 1024;

TaskOptions Fitted() {
    TaskOptions o;
    o.minBytesPerConnection = kMiB;
    o.policy.ranges = engine::Ranges::kClosed;
    o.policy.reuse = engine::Reuse::kKeepAlive;
    o.pool = std::make_shared<engine::ConnectionPool>();
    return o;
}

// A server that keeps its connections open (HTTP/1.1 persistent connections).
FileOptions KeepAlive(int bytesPerSecond = 0, bool ignoreRangeEnd = false) {
    FileOptions o;
    o.bytesPerSecond = bytesPerSecond;
    o.keepAlive = true;
    o.ignoreRangeEnd = ignoreRangeEnd;
    return o;
}

std::string ExpectedRequest(const std::string& path, const std::string& hostPort, const std::string& range) {
    return "GET " + path + " HTTP/1.1\r\nHost: " + hostPort + "\r\nAccept: */*\r\nReferer: http://" + hostPort +
           "/mp3\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\n" + range +
           "Pragma: no-cache\r\nCache-Control: no-cache\r\nConnection: keep-alive\r\n\r\n";
}

class FittedRequestsTest : public EngineTest {
  protected:
    // With a link, the test moves its time on while the task runs.
    void Run(const std::string& path, const std::string& name, const TaskOptions& options,
             LockstepLink* link = nullptr) {
        log_.Reset();
        Download d;
        RunTask(d, ToolParam(server_.BaseUrl() + path, Path(name)), options, link);
        EXPECT_EQ(log_.Count(ui::kEventConnectionFailed), 0);
    }
    // Connections that have sent some of the file's bytes.
    int ConnectionsWithData() const {
        std::set<int> conns;
        for (const auto& e : log_.Events())
            if (e.code == ui::kEventData)
                conns.insert(e.conn);
        return static_cast<int>(conns.size());
    }
};

TEST_F(FittedRequestsTest, SmallFilesOfAListShareOneConnection) {
    const TaskOptions options = Fitted();
    std::vector<std::shared_ptr<const std::string>> contents;
    for (int i = 0; i < 3; ++i) {
        contents.push_back(MakeContent(256 * 1024 + static_cast<size_t>(i), static_cast<uint32_t>(i + 1)));
        server_.Route("/mp3/" + std::to_string(i) + ".mp3", ServeFile(contents.back(), KeepAlive()));
    }
    for (int i = 0; i < 3; ++i) {
        const std::string path = "/mp3/" + std::to_string(i) + ".mp3";
        Run(path, std::to_string(i) + ".mp3", options);
        EXPECT_TRUE(SameBytes(ReadFile(dir_ / (std::to_string(i) + ".mp3")), *contents[static_cast<size_t>(i)]));
    }
    // One request per file, byte for byte, all on the first connection.
    auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 3u);
    for (size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].raw, ExpectedRequest("/mp3/" + std::to_string(i) + ".mp3", server_.HostPort(), ""));
        EXPECT_EQ(requests[i].connectionIndex, 0);
    }
    EXPECT_EQ(server_.Accepted(), 1);
}

// The schedule is the link's and the server's, so that every decision of the block rule
// meets the same table however loaded the machine is:
// - the first answer sends 64 KiB, then holds until the shares below are answered;
// - the three further blocks start together and end in the same step of the link;
// - each of their connections then asks for a share of the held block, on the connection it
//   has, and no share is answered before all three were asked for.
// The four pieces of the held block are then too small to share again, and the first answer
// runs to the end of its piece and stops there.
TEST_F(FittedRequestsTest, BlocksAskForClosedRangesOnKeptConnections) {
    // 4 MiB + 5 bytes: four connections of at least 1 MiB each, though the record says five.
    auto content = MakeContent(4 * kMiB + 5, 9);
    auto answered = std::make_shared<std::atomic<int>>(0);  // ranged answers sent whole
    FileOptions served = KeepAlive();
    served.lockstep = std::make_shared<LockstepLink>(8 * kMiB, LockstepLink::Pace::kPerAnswer);
    served.lockstep->StartWith(4);  // the first answer's opening bytes and the three blocks
    served.holdAfter = 64 * 1024;
    served.release = [answered] { return *answered >= 6; };
    const testsupport::Handler serve = ServeFile(content, served);
    server_.Route("/mp3/big.mp3", [this, serve, answered](const testsupport::Request& r, testsupport::Connection& c) {
        // A share waits for the other two, so that none of them moves a byte first.
        for (int waited = 0; server_.RequestCount() > 4 && server_.RequestCount() < 7 && waited < 20000; waited += 5)
            c.SleepMs(5);
        serve(r, c);
        if (r.Header("Range"))
            ++*answered;
    });
    Run("/mp3/big.mp3", "big.mp3", Fitted(), served.lockstep.get());
    EXPECT_TRUE(SameBytes(ReadFile(dir_ / "big.mp3"), *content));

    // The whole file first, then a closed range for each piece: it starts where the piece
    // does and ends where a piece began at the time of asking, or at the end of the file. A
    // share cuts an owner's range short, so ranges may overlap, but no byte is asked twice
    // from the start of its piece.
    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 7u);
    EXPECT_FALSE(requests[0].Header("Range"));
    std::vector<std::pair<int64_t, int64_t>> ranges;
    std::set<int64_t> bounds{static_cast<int64_t>(content->size())};
    std::map<int, int> perConnection;
    for (const auto& r : requests) {
        ++perConnection[r.connectionIndex];
        const auto range = r.Header("Range");
        if (!range)
            continue;
        EXPECT_EQ(r.raw, ExpectedRequest("/mp3/big.mp3", server_.HostPort(), "Range: " + *range + "\r\n"));
        const std::string bytes = range->substr(6);
        const size_t dash = bytes.find('-');
        ASSERT_NE(dash, std::string::npos) << *range;
        ASSERT_LT(dash + 1, bytes.size()) << "an open range: " << *range;
        ranges.emplace_back(std::stoll(bytes), std::stoll(bytes.substr(dash + 1)));
        EXPECT_TRUE(bounds.insert(ranges.back().first).second) << "asked twice from " << *range;
    }
    for (const auto& [from, to] : ranges) {
        EXPECT_GE(from, 64 * 1024);  // beyond what the first answer had brought
        EXPECT_LT(from, to);
        EXPECT_EQ(bounds.count(to + 1), 1u) << from << "-" << to << " ends inside a piece";
    }
    // The shares go out on the kept connections: four in all, two requests on each but the
    // first's.
    EXPECT_EQ(server_.Accepted(), 4);
    EXPECT_EQ(perConnection, (std::map<int, int>{{0, 1}, {1, 2}, {2, 2}, {3, 2}}));
}

// qzln-get's files start on one connection and earn more. A line that all connections share
// does not get faster with a second one, so the one on trial goes and its part is fetched
// by the first; a host that holds every connection to its own pace gets them all. The
// engine judges rates on the link's time, which moves only as the link delivers.
TEST_F(FittedRequestsTest, ConnectionsStayOnlyWhereTheyRaiseTheRate) {
    struct Case {
        const char* name;
        LockstepLink::Pace pace;
        int bytesPerSecond;
        int started;  // connections that the task started
    };
    const Case cases[] = {
        {"one line for all: the trial goes", LockstepLink::Pace::kShared, 2 * kMiB, 2},
        {"every connection paced alone: all five", LockstepLink::Pace::kPerAnswer, kMiB, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server_.ClearRequests();
        // Over a second and a half of the rest at the pace of one: the rule tries a second.
        auto content = MakeContent(5 * kMiB, 12);
        FileOptions served = KeepAlive();
        served.lockstep = std::make_shared<LockstepLink>(c.bytesPerSecond, c.pace);
        server_.Route("/mp3/earn.mp3", ServeFile(content, served));
        TaskOptions options = Fitted();
        options.policy.growth = engine::Growth::kEarned;
        Run("/mp3/earn.mp3", "earn.mp3", options, served.lockstep.get());
        EXPECT_TRUE(SameBytes(ReadFile(dir_ / "earn.mp3"), *content));
        EXPECT_EQ(log_.Count(ui::kEventWorkerStarted), c.started);
        std::filesystem::remove(dir_ / "earn.mp3");
    }
}

// Servers that close anyway or answer without keep-alive, and one that sends more than a
// closed range asked for: the files are right, with no retry spent (a failed attempt here
// would end the connection).
TEST_F(FittedRequestsTest, ServersThatDoNotKeepTheConnectionLoseNothing) {
    retry_.maxRetries = 0;
    auto small = MakeContent(100 * 1024, 3);
    auto big = MakeContent(3 * kMiB + 1, 4);
    // Says nothing of closing, then closes: the next task finds the kept connection dead.
    server_.Route("/mp3/liar.mp3", [small](const testsupport::Request&, testsupport::Connection& c) {
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(small->size()) + "\r\n\r\n" + *small);
    });
    server_.Route("/mp3/close.mp3", ServeFile(small));
    server_.Route("/mp3/more.mp3", ServeFile(big, KeepAlive(8 * kMiB, true)));
    const TaskOptions options = Fitted();
    struct Row {
        const char* path;
        std::shared_ptr<const std::string> content;
        int repeat;
    } rows[] = {{"/mp3/liar.mp3", small, 3}, {"/mp3/close.mp3", small, 2}, {"/mp3/more.mp3", big, 1}};
    for (const Row& r : rows) {
        for (int i = 0; i < r.repeat; ++i) {
            SCOPED_TRACE(std::string(r.path) + " #" + std::to_string(i));
            server_.ClearRequests();
            Run(r.path, "f.mp3", options);
            EXPECT_TRUE(SameBytes(ReadFile(dir_ / "f.mp3"), *r.content));
            std::filesystem::remove(dir_ / "f.mp3");
        }
    }
}

// Reads that grow to a quarter MiB, on answers that arrive at once and on answers cut short
// (retries and shares of blocks while a large write is in flight): every byte lands in its
// place, once.
TEST_F(FittedRequestsTest, LargeReadsKeepEveryByteInItsPlace) {
    retry_.pauseMs = 20;
    retry_.pauseAfterProgress = false;
    auto content = MakeContent(6 * kMiB + 5, 11);
    FileOptions cut = KeepAlive();
    cut.cutMin = 300 * 1024;
    cut.cutMax = 900 * 1024;
    struct Row {
        const char* name;
        FileOptions serve;
    } rows[] = {{"at once", KeepAlive()}, {"cut short", cut}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        server_.Route("/mp3/big.mp3", ServeFile(content, r.serve));
        TaskOptions options = Fitted();
        options.mostPerRead = 256 * 1024;
        log_.Reset();
        Download d;
        ASSERT_TRUE(Add(d, ToolParam(server_.BaseUrl() + "/mp3/big.mp3", Path("big.mp3")), options));
        ASSERT_TRUE(log_.WaitFor(ui::kEventTaskEnded, 60000)) << "no event 4";
        EXPECT_TRUE(engine::GetTaskReport(d).complete);
        const std::vector<engine::ByteRange> written = engine::GetWrittenRanges(d);
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0].start, 0);
        EXPECT_EQ(written[0].end, static_cast<int64_t>(content->size()));
        EXPECT_TRUE(SameBytes(ReadFile(dir_ / "big.mp3"), *content));
        // No byte written twice: a block split inside a write in flight is written by both.
        int64_t data = 0;
        for (const auto& e : log_.Events())
            data += e.code == ui::kEventData ? e.v1 : 0;
        EXPECT_EQ(data, static_cast<int64_t>(content->size()));
        std::filesystem::remove(dir_ / "big.mp3");
    }
}

}  // namespace
}  // namespace enginetest
