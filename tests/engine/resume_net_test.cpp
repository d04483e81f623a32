// A file begun before, continued over the network; and what a task that ends without the
// whole file leaves behind.
#include <gtest/gtest.h>

#include "engine/resume.h"
#include "engine_fixture.h"

namespace enginetest {
namespace {

using engine::AddTask;
using engine::ByteRange;
using engine::Download;
using engine::TaskOptions;
using testsupport::FileOptions;
using testsupport::MakeContent;
using testsupport::ServeFile;

class ResumeNetTest : public EngineTest {
  protected:
    // The .part of an earlier run: the done ranges hold the file's bytes, the rest zeros.
    TaskOptions Begun(const std::string& content, std::vector<ByteRange> done, const std::string& etag) {
        std::string part(content.size(), '\0');
        for (const ByteRange& r : done)
            part.replace(static_cast<size_t>(r.start), static_cast<size_t>(r.end - r.start),
                         content.substr(static_cast<size_t>(r.start), static_cast<size_t>(r.end - r.start)));
        WriteFile(dir_ / "x.mp3", part);
        TaskOptions o;
        o.policy.partial = engine::Partial::kKeep;
        o.resume = engine::ResumeFrom{static_cast<int64_t>(content.size()), {etag, ""}, std::move(done)};
        return o;
    }
};

TEST_F(ResumeNetTest, OnlyTheMissingRangesAreAskedForWithIfRange) {
    auto content = MakeContent(3 * 1024 * 1024, 3);
    FileOptions o;
    o.extraHeaders = {"ETag: \"v1\""};
    server_.Route("/x.mp3", ServeFile(content, o));
    const std::vector<ByteRange> done = {{0, 700000}, {1048576, 1500000}, {3000000, 3 * 1024 * 1024}};
    TaskOptions options = Begun(*content, done, "\"v1\"");
    Download d;
    ASSERT_TRUE(AddTask(d, ToolParam(server_.BaseUrl() + "/x.mp3", Path("x.mp3")), options));
    ASSERT_TRUE(log_.WaitFor(ui::kEventTaskEnded, 60000));
    WaitUntilIdle(d);
    EXPECT_TRUE(engine::GetTaskReport(d).complete);
    EXPECT_TRUE(SameBytes(ReadFile(dir_ / "x.mp3"), *content));
    EXPECT_EQ(log_.Count(ui::kEventFileExists), 0);  // its own file: no question
    EXPECT_EQ(engine::GetWrittenRanges(d), (std::vector<ByteRange>{{0, 3 * 1024 * 1024}}));
    const auto missing = engine::MissingRanges(3 * 1024 * 1024, done);
    for (const auto& r : server_.Requests()) {
        SCOPED_TRACE(r.raw);
        EXPECT_EQ(r.Header("If-Range").value_or(""), "\"v1\"");
        auto range = r.Header("Range");
        ASSERT_TRUE(range);
        const int64_t from = std::stoll(range->substr(6));
        EXPECT_TRUE(std::any_of(missing.begin(), missing.end(),
                                [&](const ByteRange& m) { return from >= m.start && from < m.end; }));
    }
}

// A server whose file is another one now: the task ends with kChanged and leaves the .part
// exactly as it was, for the front end to start over.
TEST_F(ResumeNetTest, AnotherVersionOnTheServerLeavesThePartAlone) {
    auto content = MakeContent(600000, 4);
    struct Case {
        const char* name;
        FileOptions options;
    };
    FileOptions ignoring, retagged;
    ignoring.ignoreRange = true;  // what a server does when If-Range does not hold
    retagged.extraHeaders = {"ETag: \"v2\""};
    const Case cases[] = {{"a 200 to If-Range", ignoring}, {"another ETag", retagged}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_.Reset();
        server_.Route("/x.mp3", ServeFile(content, c.options));
        TaskOptions options = Begun(*content, {{0, 250000}}, "\"v1\"");
        const std::string before = ReadFile(dir_ / "x.mp3");
        Download d;
        RunTask(d, ToolParam(server_.BaseUrl() + "/x.mp3", Path("x.mp3")), options);
        EXPECT_EQ(engine::GetTaskReport(d).failure, engine::Failure::kChanged);
        EXPECT_FALSE(engine::GetTaskReport(d).complete);
        EXPECT_TRUE(SameBytes(ReadFile(dir_ / "x.mp3"), before));
        EXPECT_EQ(log_.Count(ui::kEventLength), 0);
    }
}

// The server cuts its answer after some bytes and refuses every request after that: the
// task ends without the whole file.
TEST_F(ResumeNetTest, AnUnfinishedFileIsRemovedUnlessTheFrontEndKeepsIt) {
    auto content = MakeContent(1000000, 5);
    server_.Route("/x.mp3", [content](const testsupport::Request& req, testsupport::Connection& c) {
        if (req.Header("Range")) {
            c.Send(testsupport::MakeReply(404, "gone"));
            return;
        }
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n");
        c.Send(content->substr(0, 30000));
        c.SleepMs(50);
        c.Cut();
    });
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "removed");
        log_.Reset();
        std::filesystem::remove(dir_ / "x.mp3");
        TaskOptions options;
        options.policy.partial = keep ? engine::Partial::kKeep : engine::Partial::kRemove;
        Download d;
        RunTask(d, ToolParam(server_.BaseUrl() + "/x.mp3", Path("x.mp3")), options);
        EXPECT_EQ(log_.Count(ui::kEventLength), 1);  // the file was created
        EXPECT_FALSE(engine::GetTaskReport(d).complete);
        ASSERT_EQ(std::filesystem::exists(dir_ / "x.mp3"), keep);
        if (!keep)
            continue;
        // What the engine reports as written is in the file, byte for byte.
        const std::string part = ReadFile(dir_ / "x.mp3");
        int64_t written = 0;
        for (const ByteRange& r : engine::GetWrittenRanges(d)) {
            written += r.end - r.start;
            EXPECT_EQ(part.substr(static_cast<size_t>(r.start), static_cast<size_t>(r.end - r.start)),
                      content->substr(static_cast<size_t>(r.start), static_cast<size_t>(r.end - r.start)));
        }
        EXPECT_GT(written, 0);
    }
}

}  // namespace
}  // namespace enginetest
