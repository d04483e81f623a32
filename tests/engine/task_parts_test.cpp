// The parts a task is made of, alone: the growth by trial as a state over a clock passed in,
// the event queue between the connections' threads and the task's, and the target file.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/growth_trial.h"
#include "engine/target_file.h"
#include "engine/task_events.h"

namespace engine {
namespace {

// A 400 KB file whose length came at 100 ms after a 100 ms setup; ticks every 150 ms.
TEST(GrowthTest, ATrialThatPaysIsFollowedByTheNextAndOneThatDoesNotRetires) {
    GrowthTrial g;
    g.Begin(0, 100, true);
    EXPECT_EQ(g.phase(), GrowthTrial::Phase::kOpen);
    EXPECT_EQ(g.NextLookMs(100), 250);  // the first stretch, and a stall, could tell then
    constexpr int64_t kLength = 400000;
    int64_t got = 0, at = 100;
    auto tick = [&](int running, int64_t perMs) {
        at += 150;
        got += perMs * 150;
        return g.Next(running, 5, got, kLength - got, false, at);
    };
    // 160 KB/s on one connection: not plainly slow, but the rest would take long.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tick(1, 160).add, 0);
    GrowthTrial::Step step = tick(1, 160);
    EXPECT_EQ(step.add, 1);
    EXPECT_TRUE(step.trial);
    EXPECT_EQ(g.phase(), GrowthTrial::Phase::kOnTrial);
    g.OnTrial(2);
    EXPECT_EQ(g.NextLookMs(at), at + 150);  // a stall or a stretch before the trial's end
    // Two connections double the rate: the trial paid, the next joins on trial.
    EXPECT_EQ(tick(2, 320).add, 0);
    step = tick(2, 320);
    EXPECT_EQ(step.add, 1);
    EXPECT_TRUE(step.trial);
    EXPECT_EQ(step.retire, 0);
    g.OnTrial(3);
    // A third brings nothing more: it is retired and the task grows no further.
    EXPECT_EQ(tick(3, 320).add, 0);
    step = tick(3, 320);
    EXPECT_EQ(step.add, 0);
    EXPECT_EQ(step.retire, 3);
    EXPECT_EQ(g.phase(), GrowthTrial::Phase::kRetired);
    EXPECT_FALSE(g.Growing());
    EXPECT_EQ(g.NextLookMs(at), -1);
    EXPECT_EQ(tick(1, 0).add, 0);  // a stall changes nothing any more
}

TEST(GrowthTest, AHostThatHoldsBackGetsAllAtOnceAndAClosedTaskNeverLooks) {
    GrowthTrial g;
    g.Begin(0, 100, true);
    // A burst, then nothing for a glance.
    EXPECT_EQ(g.Next(1, 5, 100000, 300000, false, 200).add, 0);
    EXPECT_EQ(g.NextLookMs(200), 250);
    const GrowthTrial::Step step = g.Next(1, 5, 100000, 300000, false, 350);
    EXPECT_EQ(step.add, 4);
    EXPECT_FALSE(step.trial);
    EXPECT_EQ(g.phase(), GrowthTrial::Phase::kNone);
    EXPECT_EQ(g.NextLookMs(350), -1);

    GrowthTrial fixed;
    fixed.Begin(0, 100, false);
    EXPECT_FALSE(fixed.Growing());
    EXPECT_EQ(fixed.Next(1, 5, 0, 400000, false, 5000).add, 0);
    EXPECT_EQ(fixed.NextLookMs(100), -1);
}

TEST(TaskEventsTest, ComeInOrderAndAPokeOrTheDeliveryWakesTheWaiter) {
    TaskEvents events;
    std::vector<TaskEvent> batch;
    EXPECT_FALSE(events.Take(&batch, 0));  // nothing yet
    events.Push(TaskEvent::Started(1));
    events.Push(TaskEvent::Data(1, 10));
    events.Push(TaskEvent::Ended(1, 10, false));
    ASSERT_TRUE(events.Take(&batch, -1));
    ASSERT_EQ(batch.size(), 3u);
    EXPECT_EQ(batch[0].kind, TaskEvent::Kind::kConnectionStarted);
    EXPECT_EQ(batch[1].a, 10);
    EXPECT_EQ(batch[2].kind, TaskEvent::Kind::kConnectionEnded);

    // A wait without a limit ends with a poke.
    std::thread poker([&] { events.Poke(); });
    EXPECT_TRUE(events.Take(&batch, -1));
    EXPECT_TRUE(batch.empty());
    poker.join();

    // A connection's question waits until what it queued before is delivered.
    events.Push(TaskEvent::Data(2, 5));
    std::atomic<bool> delivered{false};
    std::atomic<bool> asked{false};
    std::thread conn([&] {
        events.WaitDelivered();
        asked = delivered.load();
    });
    ASSERT_TRUE(events.Take(&batch, -1));
    delivered = true;
    events.Delivered();
    conn.join();
    EXPECT_TRUE(asked);
}

class TargetFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("qzln-target-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string At(const char* name) const { return (dir_ / name).string(); }
    std::filesystem::path dir_;
};

TEST_F(TargetFileTest, WhatTheTaskCreatedGoesUnlessKeptWhatItFoundStays) {
    {
        TargetFile f;
        ASSERT_EQ(f.Create(At("a.mp3"), 4, 0), Failure::kNone);
        EXPECT_EQ(f.WriteAt(0, "ab", 2), TargetFile::Written::kOk);
        f.Close(false);
        EXPECT_FALSE(std::filesystem::exists(dir_ / "a.mp3"));
    }
    {
        TargetFile f;
        ASSERT_EQ(f.Create(At("b.mp3"), 4, 0), Failure::kNone);
        f.Close(true);
        EXPECT_EQ(std::filesystem::file_size(dir_ / "b.mp3"), 4u);
    }
    {
        TargetFile f;  // a file that stands there is never created over
        EXPECT_EQ(f.Create(At("b.mp3"), 4, 0), Failure::kFile);
        EXPECT_FALSE(f.Open());
    }
    {
        TargetFile f;  // the front end's own file, begun before
        ASSERT_EQ(f.Reopen(At("b.mp3"), 4, 0), Failure::kNone);
        EXPECT_FALSE(f.Created());
        f.Close(false);
        EXPECT_TRUE(std::filesystem::exists(dir_ / "b.mp3"));
        EXPECT_EQ(TargetFile().Reopen(At("b.mp3"), 5, 0), Failure::kFile);  // of another length
    }
}

TEST_F(TargetFileTest, GivenUpNothingIsWrittenAndALateCreationGoesAgain) {
    TargetFile f;
    ASSERT_EQ(f.Create(At("c.mp3"), 4, 0), Failure::kNone);
    f.GiveUp();
    EXPECT_EQ(f.WriteAt(0, "ab", 2), TargetFile::Written::kGivenUp);
    std::filesystem::remove(dir_ / "c.mp3");  // the front end may remove it now

    TargetFile late;
    late.GiveUp();
    EXPECT_EQ(late.Create(At("d.mp3"), 4, 0), Failure::kStopped);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "d.mp3"));
}

}  // namespace
}  // namespace engine
