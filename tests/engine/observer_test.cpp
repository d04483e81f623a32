// The engine's typed front door: a request and an observer, without the window's record.
#include <gtest/gtest.h>

#include <atomic>

#include "engine/download.h"
#include "engine/url.h"
#include "engine_fixture.h"

namespace enginetest {
namespace {

using testsupport::MakeContent;
using testsupport::ServeFile;

// What the engine told one task, in order; the test waits for the end.
class Recorder : public engine::TaskObserver {
  public:
    // Returned from every FileExists call. A test sets it before StartTask, because the engine
    // reads it without the lock.
    engine::FileDecision decision = engine::FileDecision::kNewName;

    // The two sizes are ignored. The call is only noted in order, and the test's chosen decision
    // goes back to the engine.
    engine::FileDecision FileExists(int, int64_t, int64_t) override {
        Note("exists");
        return decision;
    }
    // length_ stays -1 unless the engine reports a length.
    void LengthKnown(int, int64_t length) override {
        Note("length");
        length_ = length;
    }
    // Consecutive Data calls fold into one "data" entry, so Calls() compares the kinds of calls
    // and their order, not how the body was chunked. For example, three calls of 4096 bytes give
    // data_ = 12288 and a single "data". The notify wakes WaitForData.
    void Data(int, int64_t bytes) override {
        std::lock_guard lock(mutex_);
        data_ += bytes;
        if (calls_.empty() || calls_.back() != "data")
            calls_.push_back("data");
        cv_.notify_all();
    }
    // The report is stored under the same lock that WaitForEnd's predicate reads it with, so
    // report_.ended is never seen before the rest of the report.
    void Ended(const engine::TaskReport& report) override {
        std::lock_guard lock(mutex_);
        calls_.push_back("ended");
        report_ = report;
        cv_.notify_all();
    }

    // Returns false if no ended report comes within 60 s. The predicate also covers an Ended that
    // arrived before the wait began.
    bool WaitForEnd() {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(60), [&] { return report_.ended; });
    }
    bool WaitForData() {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(60), [&] { return data_ > 0; });
    }
    // Hands back a copy, so the caller can compare it while engine threads may still append.
    std::vector<std::string> Calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // These fields are public and read without the lock, which holds only once WaitForEnd or
    // WaitForData has returned true.
    engine::TaskReport report_;  // read after WaitForEnd, as data_
    int64_t data_ = 0;
    int64_t length_ = -1;

  private:
    // Only FileExists and LengthKnown use this. It does not notify, because no wait depends on
    // these entries.
    void Note(const char* what) {
        std::lock_guard lock(mutex_);
        calls_.push_back(what);
    }
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::string> calls_;
};

class ObserverTest : public EngineTest {
  protected:
    // Builds a request for the local server with five connections and a 20 ms retry pause. A
    // failed URL parse is only reported, because an assertion cannot return a value.
    engine::DownloadRequest Request(const std::string& path, const std::string& name) {
        engine::DownloadRequest r;
        EXPECT_TRUE(engine::ParseUrl(server_.BaseUrl() + path, &r.url));
        r.targetPath = Path(name);
        r.connections = 5;
        r.retry.pauseMs = 20;
        return r;
    }
};

TEST_F(ObserverTest, HearsTheTaskAndItsReport) {
    auto content = MakeContent(3 * 1024 * 1024 + 7, 9);
    // The answer holds until the second task was tried, so the first is still at work then.
    auto tried = std::make_shared<std::atomic<bool>>(false);
    testsupport::FileOptions held;
    held.holdAfter = 64 * 1024;
    held.release = [tried] { return tried->load(); };
    server_.Route("/t.mp3", ServeFile(content, held));
    engine::Download d;
    // A null observer is refused, and that leaves d free for the next call.
    EXPECT_FALSE(engine::StartTask(d, Request("/t.mp3", "t.mp3"), nullptr));
    auto rec = std::make_shared<Recorder>();
    ASSERT_TRUE(engine::StartTask(d, Request("/t.mp3", "t.mp3"), rec));
    // While d is busy a second task is refused, even for a different target file.
    EXPECT_FALSE(engine::StartTask(d, Request("/t.mp3", "u.mp3"), std::make_shared<Recorder>()));
    // Lets the held answer go on, so the first task can finish.
    tried->store(true);
    ASSERT_TRUE(rec->WaitForEnd());
    // There is no "exists" entry, because no file was at t.mp3 beforehand.
    EXPECT_EQ(rec->Calls(), (std::vector<std::string>{"length", "data", "ended"}));
    EXPECT_EQ(rec->length_, static_cast<int64_t>(content->size()));
    EXPECT_EQ(rec->data_, static_cast<int64_t>(content->size()));
    const engine::TaskReport& r = rec->report_;
    EXPECT_TRUE(r.complete);
    EXPECT_FALSE(r.stopped);
    EXPECT_TRUE(r.fileCreated);
    EXPECT_EQ(r.failure, engine::Failure::kNone);
    EXPECT_EQ(r.length, static_cast<int64_t>(content->size()));
    EXPECT_EQ(r.received, r.length);
    EXPECT_TRUE(SameBytes(ReadFile(dir_ / "t.mp3"), *content));
    // The object is free once Ended has returned, and tells the same afterwards.
    WaitUntilIdle(d);
    // The report can still be read after the task is idle, and it still says complete and ended.
    EXPECT_TRUE(engine::GetTaskReport(d).complete);
    EXPECT_TRUE(engine::GetTaskReport(d).ended);
}

TEST_F(ObserverTest, AbandonedAtAnExistingFileLeavesItAlone) {
    server_.Route("/x.mp3", ServeFile(MakeContent(30000)));
    WriteFile(dir_ / "x.mp3", "old");
    engine::Download d;
    auto rec = std::make_shared<Recorder>();
    // Abandoning at the existing file must end the task with no length or data calls and leave the
    // old file's content as it was.
    rec->decision = engine::FileDecision::kAbandon;
    ASSERT_TRUE(engine::StartTask(d, Request("/x.mp3", "x.mp3"), rec));
    ASSERT_TRUE(rec->WaitForEnd());
    EXPECT_EQ(rec->Calls(), (std::vector<std::string>{"exists", "ended"}));
    EXPECT_EQ(rec->report_.failure, engine::Failure::kAbandoned);
    EXPECT_FALSE(rec->report_.complete);
    EXPECT_FALSE(rec->report_.fileCreated);
    EXPECT_EQ(ReadFile(dir_ / "x.mp3"), "old");
}

// Destroyed mid-download: the end says it was stopped and how much came; nothing follows.
TEST_F(ObserverTest, DestroyedTaskEndsStopped) {
    // 600000 bytes at 200000 bytes a second take about three seconds, so the destruction after the
    // first data lands mid-transfer.
    auto content = MakeContent(600000);
    testsupport::FileOptions slow;
    slow.bytesPerSecond = 200000;
    server_.Route("/slow.mp3", ServeFile(content, slow));
    auto rec = std::make_shared<Recorder>();
    {
        engine::Download d;
        ASSERT_TRUE(engine::StartTask(d, Request("/slow.mp3", "slow.mp3"), rec));
        ASSERT_TRUE(rec->WaitForData());
    }
    ASSERT_TRUE(rec->WaitForEnd());
    const auto calls = rec->Calls();
    // Only the last entry is checked, because the number of calls before it depends on when the
    // destruction came.
    EXPECT_EQ(calls.back(), "ended");
    EXPECT_TRUE(rec->report_.stopped);
    EXPECT_FALSE(rec->report_.complete);
    EXPECT_GT(rec->report_.received, 0);
    EXPECT_LT(rec->report_.received, static_cast<int64_t>(content->size()));
}

}  // namespace
}  // namespace enginetest
