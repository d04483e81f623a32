/*
 * Tests the window's side of download events: OnDownloadEvent, called with numbered events as the
 * engine calls it, and the timer tick that redraws the status bar and the progress bar. SetUp
 * resets the fake runtime, creates the globals, zeroes fileSize and loads the main window. The
 * Event helper makes each call from a fresh thread and then runs the queued window changes. Checks
 * therefore see the display as it stands after the event.
 */
#include "ui/progress_display.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine/observer.h"
#include "platform/fake/fake_runtime.h"
#include "platform/ui_runtime.h"
#include "ui/controls.h"
#include "ui/globals.h"
#include "ui/main_window_layout.h"
#include "ui/texts.h"

namespace fake = platform::fake;

namespace {

class ProgressDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        fake::Reset();
        InitGlobals();
        fileSize = 0;
        platform::LoadWindow(MainWindowLayout());
    }
    void TearDown() override { ReleaseGlobals(); }

    // The engine calls on its own threads; the display changes reach the window queued.
    int32_t Event(int32_t code, int32_t value1 = 0) {
        // The result is captured by reference and read only after join, so the thread's write is
        // finished before it is returned.
        int32_t result = 0;
        std::thread([&] { result = OnDownloadEvent(code, 1, value1, 0, 1); }).join();
        // Joining first ensures that the changes the call queued are already pending when they are
        // applied here.
        fake::RunPending();
        return result;
    }
};

// Event 3 carries the length in bytes. It is stored in fileSize and shown in status part 0 as
// kilobytes, with at most two decimals and no trailing zeros. For example, 3456789 / 1024 =
// 3375.77, 128 / 1024 = 0.125 shows as 0.13, 1023 / 1024 shows as 1, and 1 / 1024 shows as 0.
TEST_F(ProgressDisplay, LengthEventShowsTheSizeInKilobytes) {
    const struct {
        int32_t bytes;
        const char* shown;
    } cases[] = {{3456789, "3375.77KB"}, {1048576, "1024KB"}, {1, "0KB"}, {128, "0.13KB"}, {1023, "1KB"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(Event(3, c.bytes), 0);
        EXPECT_EQ(fake::StatusText(0), c.shown);
        EXPECT_EQ(fileSize.load(), static_cast<double>(c.bytes));
    }
}

// With fileSize still 0, a tick shows zero speed, zero kilobytes and 0%, and the bar stays at 0.
TEST_F(ProgressDisplay, TickBeforeAnySizeShowsZeros) {
    platform::SetTimerPeriod(时钟1, 1000);
    fake::Tick();
    EXPECT_EQ(fake::StatusText(1), std::string("0") + texts::kPerSecond);
    EXPECT_EQ(fake::StatusText(2), "0KB");
    EXPECT_EQ(fake::StatusText(3), "0%");
    EXPECT_EQ(fake::ProgressPos(), 0);
}

// Event 18 asks in a box with flags 4. The handler returns 0 to the engine when the answer is Yes
// (6) and 1 when it is No (7).
TEST_F(ProgressDisplay, FileExistsAsksAndAnswersForTheEngine) {
    fake::SetBoxAnswer([](const fake::Box&) { return 6; });  // Yes
    EXPECT_EQ(Event(18, 10), 0);
    ASSERT_EQ(fake::Boxes().size(), 1u);
    EXPECT_EQ(fake::Boxes()[0].text, texts::kFileExists);
    EXPECT_EQ(fake::Boxes()[0].flags, 4);
    EXPECT_EQ(fake::Boxes()[0].title, texts::kTitleInfo);

    fake::SetBoxAnswer([](const fake::Box&) { return 7; });  // No
    EXPECT_EQ(Event(18, 10), 1);
}

// Event 4 ends the task. A No at the file-exists question makes it a cancel; otherwise the report
// given to OnDownloadEnded picks done or failed. The box is shown first. Then the timer stops, all
// four status parts clear and the bar returns to 0.
TEST_F(ProgressDisplay, TaskEndShowsTheOutcomeThenResetsTheDisplay) {
    struct Case {
        const char* name;
        bool answerNo;
        bool complete;  // what the task's report said before its event 4
        const char* text;
        int flags;
    };
    const Case cases[] = {
        {"declined at the question", true, false, texts::kDownloadCancelled, 64},
        {"no length ever learnt", false, false, texts::kDownloadFailed, 48},
        {"complete", false, true, texts::kDownloadDone, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case resets the fake runtime and reloads the window, so boxes and the log start
        // empty, while the globals from SetUp stay.
        fake::Reset();
        platform::LoadWindow(MainWindowLayout());
        platform::SetTimerPeriod(时钟1, 1000);
        platform::StatusBarSetText(状态条1, 1, "busy");
        platform::SetProgressPos(进度条1, 40);
        // Only the file-exists box, with flags 4, is answered No (7). Every other box gets 1.
        fake::SetBoxAnswer([](const fake::Box& b) { return b.flags == 4 ? 7 : 1; });
        // Event 18 must come before the task's report and event 4 for the end to count as a
        // cancel.
        if (c.answerNo) Event(18, 10);
        engine::TaskReport report;
        report.complete = c.complete;
        OnDownloadEnded(report);
        Event(4);
        auto boxes = fake::Boxes();
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back().text, c.text);
        EXPECT_EQ(boxes.back().flags, c.flags);
        EXPECT_EQ(boxes.back().title, texts::kTitleHint);
        EXPECT_EQ(fake::TimerPeriod(), 0);
        EXPECT_EQ(fake::StatusText(1), "");
        EXPECT_EQ(fake::ProgressPos(), 0);
        // The box comes first; the display is cleared only after it was closed.
        auto log = fake::Log();
        auto box = std::find(log.begin(), log.end(), std::string("box ") + c.text);
        auto timer = std::find(log.begin(), log.end(), "timer 0");
        ASSERT_NE(box, log.end());
        EXPECT_LT(box, timer);
        EXPECT_EQ(std::vector<std::string>(timer, log.end()),
                  (std::vector<std::string>{"timer 0", "status 0 = ", "status 1 = ", "status 2 = ", "status 3 = ",
                                            "progress 0"}));
    }
}

// Codes other than 3, 4 and 18, including unknown and negative ones, return 0 and touch no box, no
// status text and not fileSize.
TEST_F(ProgressDisplay, OtherEventsChangeNothing) {
    for (int code : {0, 2, 5, 6, 7, 8, 9, 16, 17, 99, -1}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(Event(code, 12345), 0);
    }
    EXPECT_TRUE(fake::Boxes().empty());
    EXPECT_EQ(fake::StatusText(0), "");
    EXPECT_EQ(fileSize.load(), 0.0);
}

// Once the window is gone, event 18 returns 1 without showing a box. Later length and end events
// show nothing either.
TEST_F(ProgressDisplay, LateEventsAfterTheWindowHasGoneAskNothingAndShowNothing) {
    fake::DestroyWindow();
    EXPECT_EQ(Event(18, 10), 1);  // nobody to ask: abandon
    Event(3, 2048);
    Event(4);
    EXPECT_TRUE(fake::Boxes().empty());
}

}  // namespace
