// A download is one version of one file: answers of another version fail the task instead
// of being spliced into it; files beyond 2 GiB are reached with 64-bit offsets.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/resume.h"
#include "engine_fixture.h"
#include "support/versioned_file.h"

namespace enginetest {
namespace {

using engine::Download;
using engine::Failure;
using engine::Pinning;
using engine::TaskOptions;
using testsupport::MakeContent;
using testsupport::ServeVersions;
using testsupport::VersionedFileOptions;
using V = VersionedFileOptions::Validators;
using I = VersionedFileOptions::IfRange;

constexpr size_t kSize = 1536 * 1024;

class VersionPinTest : public EngineTest {
  protected:
    std::shared_ptr<const std::string> a_ = MakeContent(kSize, 11);
    std::shared_ptr<const std::string> b_ = MakeContent(kSize, 12);
    int runs_ = 0;
    std::string target_;

    engine::TaskReport Run(const VersionedFileOptions& o, const TaskOptions& options = TaskOptions()) {
        log_.Reset();
        std::filesystem::remove(dir_ / "x.mp3");
        server_.ClearRequests();
        // A run of its own address: a request that the task before sent as it ended must
        // not take this run's first answer.
        target_ = "/x" + std::to_string(++runs_) + ".mp3";
        server_.Route(target_, ServeVersions(a_, b_, o));
        Download d;
        RunTask(d, ToolParam(server_.BaseUrl() + target_, Path("x.mp3")), options);
        return engine::GetTaskReport(d);
    }
    // Every block request's If-Range, in order.
    std::vector<std::string> IfRanges() const {
        std::vector<std::string> out;
        for (const auto& r : server_.Requests())
            if (r.target == target_ && r.Header("Range"))
                out.push_back(r.Header("If-Range").value_or(""));
        return out;
    }
};

// The window's engine keeps its request bytes and compares the answers: a change fails the
// task through the ordinary path (events 9, then 4) and leaves no file.
TEST_F(VersionPinTest, TheWindowsTaskFailsOnAnotherVersionAndLeavesNothing) {
    for (V v : {V::kStrongTag, V::kLastModifiedOnly}) {
        SCOPED_TRACE(v == V::kStrongTag ? "strong tag" : "Last-Modified only");
        VersionedFileOptions o;
        o.validators = v;
        // The first answer holds until the other version has failed its block: run on, it
        // could finish the file before that answer's head is read.
        o.release = [this] { return log_.Count(ui::kEventConnectionFailed) > 0; };
        const engine::TaskReport report = Run(o);
        EXPECT_FALSE(report.complete);
        EXPECT_EQ(report.failure, Failure::kChanged);
        EXPECT_FALSE(std::filesystem::exists(dir_ / "x.mp3"));
        const std::vector<int> codes = log_.Codes();
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(codes.back(), ui::kEventTaskEnded);
        EXPECT_GE(log_.Count(ui::kEventConnectionFailed), 1);
        EXPECT_EQ(log_.Events().back().v1, static_cast<int>(kSize));  // a failure, not a stop
        for (const std::string& ifRange : IfRanges())
            EXPECT_EQ(ifRange, "");
    }
}

// Without any validator only the bytes could tell; such a download stays as it was.
TEST_F(VersionPinTest, AFileWithoutValidatorsCannotBePinned) {
    VersionedFileOptions o;
    o.validators = V::kNone;
    EXPECT_TRUE(Run(o).complete);
}

// The terminal program's tasks name the version in If-Range on every block request.
TEST_F(VersionPinTest, BlockRequestsAskIfRangeAndAChangeFailsTheTask) {
    struct Case {
        const char* name;
        V validators;
        I ifRange;
        const char* asked;
    };
    const Case cases[] = {
        {"tag, If-Range honoured", V::kStrongTag, I::kHonoured, "\"a\""},
        {"tag, If-Range ignored", V::kStrongTag, I::kIgnored, "\"a\""},
        {"date, If-Range honoured", V::kLastModifiedOnly, I::kHonoured, "Mon, 01 Jan 2024 10:00:00 GMT"},
    };
    TaskOptions options;
    options.policy.pinning = Pinning::kAskAndCompare;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VersionedFileOptions o;
        o.validators = c.validators;
        o.ifRange = c.ifRange;
        o.holdFirstUntil = 2;
        const engine::TaskReport report = Run(o, options);
        EXPECT_EQ(report.failure, Failure::kChanged);
        EXPECT_FALSE(std::filesystem::exists(dir_ / "x.mp3"));
        const auto asked = IfRanges();
        ASSERT_FALSE(asked.empty());
        for (const std::string& ifRange : asked)
            EXPECT_EQ(ifRange, c.asked);
    }
}

// A host that drops the range when If-Range names a tag answers 200 with the same file: it
// is asked plainly from then on, and the file comes whole.
TEST_F(VersionPinTest, AHostThatHonoursOnlyDatesIsAskedPlainly) {
    TaskOptions options;
    options.policy.pinning = Pinning::kAskAndCompare;
    VersionedFileOptions o;
    o.ifRange = I::kDatesOnly;
    o.answersOfA = 1000;   // the file never changes
    // The first answer holds until a block is asked plainly: it cannot carry on every block
    // whose 200 came before their owners ask again.
    o.release = [this] {
        for (const auto& r : server_.Requests())
            if (r.target == target_ && r.Header("Range") && !r.Header("If-Range"))
                return true;
        return false;
    };
    const engine::TaskReport report = Run(o, options);
    EXPECT_TRUE(report.complete);
    EXPECT_TRUE(SameBytes(ReadFile(dir_ / "x.mp3"), *a_));
    const auto asked = IfRanges();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), "\"a\"");
    // Plain requests from then on: some block is asked again plainly, and no block with
    // If-Range once it was asked plainly. Across blocks the order is the machine's: one may
    // send its first request after another's 200 had turned the task to plain requests.
    EXPECT_NE(std::find(asked.begin(), asked.end(), ""), asked.end());
    std::map<std::string, std::vector<std::string>> perBlock;  // If-Range by Range, in order
    for (const auto& r : server_.Requests())
        if (r.target == target_ && r.Header("Range"))
            perBlock[*r.Header("Range")].push_back(r.Header("If-Range").value_or(""));
    for (const auto& [range, values] : perBlock) {
        SCOPED_TRACE(range);
        const auto plain = std::find(values.begin(), values.end(), "");
        EXPECT_EQ(std::count(plain, values.end(), "\"a\""), 0);
    }
}

// Same bytes, a new tag on every answer: the task cannot tell, and fails rather than guess;
// the front end decides what to trust next (a length alone, on one connection).
TEST_F(VersionPinTest, ATagNewOnEveryAnswerFailsUnlessOnlyTheLengthIsHeld) {
    VersionedFileOptions o;
    o.newTagEveryAnswer = true;
    o.holdFirstUntil = 2;
    TaskOptions options;
    options.policy.pinning = Pinning::kAskAndCompare;
    EXPECT_EQ(Run(o, options).failure, Failure::kChanged);
    options.policy.pinning = Pinning::kLengthOnly;
    EXPECT_TRUE(Run(o, options).complete);
    EXPECT_TRUE(SameBytes(ReadFile(dir_ / "x.mp3"), *a_));
}

// The byte of a file beyond 2 GiB at `at`: made as it is asked for, never held whole.
char ByteAt(int64_t at) {
    return static_cast<char>((static_cast<uint64_t>(at) * 2654435761u) >> 13);
}

// A file of 2 GiB + 1 byte that an earlier run almost finished: the missing tail, beyond the
// 32-bit range, is asked for and written at its 64-bit offset. The .part is sparse, so no
// gigabytes are written.
TEST_F(VersionPinTest, AFileBeyondTwoGiBIsContinuedAtItsOffsets) {
    constexpr int64_t kLength = (int64_t{1} << 31) + 1;
    constexpr int64_t kDone = kLength - 3 * 1024 * 1024;
    server_.Route("/big.mp3", [](const testsupport::Request& req, testsupport::Connection& c) {
        const std::string range = req.Header("Range").value_or("bytes=0-");
        const int64_t from = std::stoll(range.substr(6));
        std::string head = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(from) + "-" +
                           std::to_string(kLength - 1) + "/" + std::to_string(kLength) +
                           "\r\nContent-Length: " + std::to_string(kLength - from) + "\r\nETag: \"big\"\r\n\r\n";
        std::string body;
        for (int64_t i = from; i < kLength; ++i)
            body += ByteAt(i);
        c.Send(head + body);
    });
    {
        std::ofstream f(dir_ / "big.mp3", std::ios::binary);
    }
    std::filesystem::resize_file(dir_ / "big.mp3", static_cast<uintmax_t>(kLength));
    TaskOptions options;
    options.policy.partial = engine::Partial::kKeep;
    options.policy.longestFile = INT64_MAX;
    options.resume = engine::ResumeFrom{kLength, {"\"big\"", ""}, {{0, kDone}}};
    Download d;
    RunTask(d, ToolParam(server_.BaseUrl() + "/big.mp3", Path("big.mp3")), options);
    const engine::TaskReport report = engine::GetTaskReport(d);
    EXPECT_TRUE(report.complete);
    EXPECT_EQ(report.length, kLength);
    EXPECT_EQ(engine::GetWrittenRanges(d), (std::vector<engine::ByteRange>{{0, kLength}}));
    std::ifstream f(dir_ / "big.mp3", std::ios::binary);
    f.seekg(kDone);
    std::string tail(static_cast<size_t>(kLength - kDone), '\0');
    f.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    ASSERT_EQ(f.gcount(), static_cast<std::streamsize>(tail.size()));
    std::string expected;
    for (int64_t i = kDone; i < kLength; ++i)
        expected += ByteAt(i);
    EXPECT_TRUE(SameBytes(tail, expected));
    for (const auto& r : server_.Requests())
        EXPECT_GE(std::stoll(r.Header("Range").value_or("bytes=0-").substr(6)), kDone);
}

// The window's figures are 32 bits: a longer file fails at its first answer, before any file.
TEST_F(VersionPinTest, TheWindowRefusesAFileItsDisplayCannotHold) {
    server_.Route("/big.mp3", [](const testsupport::Request&, testsupport::Connection& c) {
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\n\r\n" + std::string(4096, 'x'));
    });
    Download d;
    RunTask(d, ToolParam(server_.BaseUrl() + "/big.mp3", Path("big.mp3")));
    EXPECT_EQ(engine::GetTaskReport(d).failure, Failure::kTooLarge);
    EXPECT_EQ(log_.Count(ui::kEventLength), 0);
    EXPECT_EQ(log_.Codes().back(), ui::kEventTaskEnded);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "big.mp3"));
}

}  // namespace
}  // namespace enginetest
