// One transfer into a .part against the real engine and a local server: what it reports at
// the end, the resume record it saves on the way, and a .part continued where it stopped.
#include "job/transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/resume.h"
#include "job/resume_record.h"
#include "support/http_test_server.h"

namespace job {
namespace {

namespace fs = std::filesystem;
using engine::ByteRange;
using testsupport::MakeContent;

constexpr int64_t kSize = 3 * 1024 * 1024;  // split among three connections

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The range a request asks for, [from, to); the whole file without a Range header.
ByteRange Asked(const testsupport::Request& req, int64_t size) {
    const auto range = req.Header("Range");
    if (!range)
        return {0, size};
    const size_t dash = range->find('-');
    const std::string last = range->substr(dash + 1);
    return {std::stoll(range->substr(6, dash - 6)), last.empty() ? size : std::min<int64_t>(size, std::stoll(last) + 1)};
}

// Where `ranges` are, the .part holds the file's bytes.
::testing::AssertionResult HoldsFileBytes(const std::string& part,
                                          const std::string& content,
                                          const std::vector<ByteRange>& ranges) {
    for (const ByteRange& r : ranges) {
        const auto at = static_cast<size_t>(r.start), n = static_cast<size_t>(r.end - r.start);
        if (r.start < 0 || r.end > static_cast<int64_t>(part.size()) || part.compare(at, n, content, at, n) != 0)
            return ::testing::AssertionFailure() << "bytes " << r.start << "-" << r.end << " of " << part.size();
    }
    return ::testing::AssertionSuccess();
}

// Every answer carries the first `before` bytes of what was asked, then nothing more
// until the server stops.
testsupport::Handler Stalling(std::shared_ptr<const std::string> content,
                              int64_t before,
                              std::shared_ptr<std::atomic<int>> stalled) {
    return [=](const testsupport::Request& req, testsupport::Connection& c) {
        const int64_t size = static_cast<int64_t>(content->size());
        const ByteRange r = Asked(req, size);
        std::string head = req.Header("Range")
                               ? "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(r.start) +
                                     "-" + std::to_string(r.end - 1) + "/" + std::to_string(size) + "\r\n"
                               : std::string("HTTP/1.1 200 OK\r\n");
        head += "Content-Length: " + std::to_string(r.end - r.start) + "\r\nETag: \"s1\"\r\n\r\n";
        const auto n = static_cast<size_t>(std::min(before, r.end - r.start));
        if (!c.Send(head + content->substr(static_cast<size_t>(r.start), n)))
            return;
        ++*stalled;
        c.SleepMs(3600 * 1000);
    };
}

class TransferTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        dir_ = fs::temp_directory_path() /
               ("qzln-transfer-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "-" +
                std::to_string(counter++));
        fs::create_directories(dir_);
        settings_.connections = 3;
        settings_.interrupted = &interrupted_;
        settings_.retry.pauseMs = 20;
        settings_.backoffBaseMs = 20;
    }
    void TearDown() override {
        server_.Stop();
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::string Url() const { return server_.BaseUrl() + "/a.mp3"; }
    std::string PartPath() const { return (dir_ / "a.mp3.part").string(); }

    Transferred Run(const std::string& audio,
                    PartFile& part,
                    const std::optional<engine::ResumeFrom>& resume = std::nullopt) {
        return Transfer(audio, nullptr, part, settings_, resume, engine::TaskPolicy::Terminal(), progress_,
                        [this] { ++started_; });
    }

    fs::path dir_;
    testsupport::HttpTestServer server_;
    platform::Waker interrupted_;
    JobSettings settings_;
    JobProgress progress_;
    int started_ = 0;
};

TEST_F(TransferTest, EndsWithWhatTheServerGave) {
    auto content = MakeContent(kSize, 31);
    testsupport::FileOptions keepAlive;
    keepAlive.keepAlive = true;
    server_.Route("/a.mp3", testsupport::ServeFile(content, keepAlive));
    server_.Route("/gone.mp3", testsupport::Respond(404, "gone"));
    struct Case {
        const char* name;
        std::string audio;
        bool added, complete;
        std::vector<ByteRange> written;
    };
    const Case cases[] = {
        {"the whole file", Url(), true, true, {{0, kSize}}},
        {"refused", server_.BaseUrl() + "/gone.mp3", true, false, {}},
        {"an address the engine cannot take", "http://127.0.0.1:99999/a.mp3", false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        started_ = 0;
        PartFile part(PartPath(), c.audio);
        const Transferred t = Run(c.audio, part);
        EXPECT_EQ(t.added, c.added);
        EXPECT_EQ(started_, c.added ? 1 : 0);
        EXPECT_FALSE(t.interrupted);
        EXPECT_EQ(t.report.complete, c.complete);
        EXPECT_EQ(t.written, c.written);
        if (c.complete) {
            EXPECT_TRUE(ReadAll(PartPath()) == *content);
            EXPECT_EQ(progress_.Done(), kSize);
        }
        part.Discard();
    }
}

// Interrupted while every connection waits on a stalled answer: the record saved on the way
// names only bytes that are in the .part, and nothing the transfer does not report written.
TEST_F(TransferTest, InterruptedLeavesARecordOfBytesInThePart) {
    auto content = MakeContent(kSize, 32);
    auto stalled = std::make_shared<std::atomic<int>>(0);
    constexpr int64_t kBefore = 100000;
    server_.Route("/a.mp3", Stalling(content, kBefore, stalled));
    PartFile part(PartPath(), Url());
    Transferred t;
    std::thread job([&] { t = Run(Url(), part); });

    // Until the record holds what several stalled answers brought.
    ResumeRecord record;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool caughtUp = false;
    while (!caughtUp && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const int n = stalled->load();
        caughtUp = n >= 2 && ReadRecord(ReadAll(PartPath() + ".resume"), &record) &&
                   DoneBytes(record.done) == int64_t{n} * kBefore;
    }
    interrupted_.Wake();
    job.join();
    ASSERT_TRUE(caughtUp) << stalled->load() << " answers stalled";

    EXPECT_TRUE(t.added);
    EXPECT_TRUE(t.interrupted);
    EXPECT_FALSE(t.report.complete);
    ASSERT_TRUE(ReadRecord(ReadAll(PartPath() + ".resume"), &record));
    EXPECT_EQ(record.address, Url());
    EXPECT_EQ(record.length, kSize);
    EXPECT_EQ(record.validators.etag, "\"s1\"");
    EXPECT_GE(record.done.size(), 2u);
    const std::string bytes = ReadAll(PartPath());
    EXPECT_TRUE(HoldsFileBytes(bytes, *content, record.done));
    EXPECT_TRUE(HoldsFileBytes(bytes, *content, t.written));
    EXPECT_EQ(engine::MergeRanges(t.written), t.written);
    for (const ByteRange& r : record.done)
        EXPECT_TRUE(std::any_of(t.written.begin(), t.written.end(),
                                [&](const ByteRange& w) { return w.start <= r.start && r.end <= w.end; }))
            << r.start << "-" << r.end;
}

// A .part an earlier run left: only its missing ranges are asked for, and what the transfer
// reports written includes the earlier ranges, also when the server gives nothing more.
TEST_F(TransferTest, ResumedAsksOnlyForTheMissingRanges) {
    auto content = MakeContent(kSize, 33);
    const std::vector<ByteRange> done = {{0, 700000}, {1500000, 2000000}, {3000000, kSize}};
    testsupport::FileOptions tagged;
    tagged.keepAlive = true;
    tagged.extraHeaders = {"ETag: \"v1\""};
    struct Case {
        const char* name;
        testsupport::Handler handler;
        bool complete;
        std::vector<ByteRange> written;
    };
    const Case cases[] = {
        {"the rest arrives", testsupport::ServeFile(content, tagged), true, {{0, kSize}}},
        {"refused", testsupport::Respond(404, "gone"), false, done},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_.Route("/a.mp3", c.handler);
        server_.ClearRequests();
        // The earlier run's .part: its done ranges hold the file's bytes, the rest zeros.
        std::string earlier(static_cast<size_t>(kSize), '\0');
        for (const ByteRange& r : done) {
            const auto at = static_cast<size_t>(r.start), n = static_cast<size_t>(r.end - r.start);
            earlier.replace(at, n, *content, at, n);
        }
        std::ofstream(PartPath(), std::ios::binary) << earlier;
        PartFile part(PartPath(), Url());
        ASSERT_TRUE(part.Save(kSize, {"\"v1\"", ""}, done));
        engine::ResumeFrom resume;
        std::string restart;
        ASSERT_EQ(part.Prepare(false, &resume, &restart), PartFile::Start::kResume) << restart;

        const Transferred t = Run(Url(), part, resume);
        EXPECT_TRUE(t.added);
        EXPECT_EQ(t.report.complete, c.complete);
        EXPECT_EQ(t.written, c.written);
        const std::string bytes = ReadAll(PartPath());
        EXPECT_TRUE(HoldsFileBytes(bytes, *content, t.written));
        if (c.complete) {
            EXPECT_EQ(progress_.Done(), kSize);  // the earlier bytes counted once
        }

        // The first request learns the length and runs open-ended from the first missing
        // byte; the block requests after it name their last byte too.
        const std::vector<ByteRange> missing = engine::MissingRanges(kSize, done);
        const std::vector<testsupport::Request> requests = server_.Requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.front().Header("Range").value_or(""), "bytes=700000-");
        for (const testsupport::Request& r : requests) {
            SCOPED_TRACE(r.raw);
            EXPECT_EQ(r.Header("If-Range").value_or(""), "\"v1\"");
            const std::string range = r.Header("Range").value_or("");
            const ByteRange a = Asked(r, kSize);
            const bool closed = !range.empty() && range.back() != '-';
            EXPECT_TRUE(std::any_of(missing.begin(), missing.end(), [&](const ByteRange& m) {
                return m.start <= a.start && a.start < m.end && (!closed || a.end <= m.end);
            }));
        }
        part.Discard();
    }
}

}  // namespace
}  // namespace job
