/*
 * Runs ProgramMain through platform::RunApplication on the fake platform and checks the program's
 * whole life. The first command-line argument fills 编辑框1. taskParam and downloader exist while the
 * message loop runs and are null once it returns. The exit routine runs exactly once, after the
 * window is destroyed. Each test starts with fake::Reset so that one run's command line, loop
 * script and log do not carry into the next. A fatal error at start-up returns -1 and skips the
 * exit routine.
 */
#include "app/program_main.h"

#include <gtest/gtest.h>

#include "ui/globals.h"
#include "platform/fake/fake_runtime.h"
#include "platform/ui_runtime.h"
#include "ui/controls.h"
#include "ui/texts.h"

namespace fake = platform::fake;

namespace {

// Counts log lines equal to the whole of line; a line that merely contains it does not count.
int Count(const std::vector<std::string>& log, const std::string& line) {
    return static_cast<int>(std::count(log.begin(), log.end(), line));
}

TEST(ProgramMain, RunsTheLoopThenTheExitRoutineOnceAfterTheWindowHasGone) {
    fake::Reset();
    // Both the program path and the address hold a space, so the box must receive the whole quoted
    // address without its quotes, and the trailing c must not be part of it.
    fake::SetCommandLine("\"C:\\a b\\qzln.exe\" \"http://x/a b\" c");
    bool globalsDuringLoop = false;
    std::string box1;
    fake::SetMessageLoopScript([&] {
        // The globals are read from inside the loop script because they are already null once
        // RunApplication returns, as checked at the end.
        globalsDuringLoop = taskParam != nullptr && downloader != nullptr;
        box1 = fake::Text(编辑框1);
    });
    EXPECT_EQ(platform::RunApplication(ProgramMain), 0);
    EXPECT_TRUE(globalsDuringLoop);
    EXPECT_EQ(box1, "http://x/a b");
    auto log = fake::Log();
    EXPECT_EQ(Count(log, "exit routine"), 1);
    auto destroyed = std::find(log.begin(), log.end(), "window destroyed");
    auto exitRoutine = std::find(log.begin(), log.end(), "exit routine");
    // Iterator order in the log proves that the window was destroyed before the exit routine ran.
    EXPECT_LT(destroyed, exitRoutine);
    EXPECT_EQ(taskParam, nullptr);
    EXPECT_EQ(downloader, nullptr);
}

TEST(ProgramMain, KeepsTheExampleAddressWithoutArgument) {
    fake::Reset();
    std::string box1;
    fake::SetMessageLoopScript([&] { box1 = fake::Text(编辑框1); });
    platform::RunApplication(ProgramMain);
    // rfind at position 0 is a starts-with test; with no argument, the box keeps an http address
    // that contains the example path.
    EXPECT_EQ(box1.rfind("http://", 0), 0u);
    EXPECT_NE(box1.find("/dance/play/348698.html"), std::string::npos);
}

TEST(ProgramMain, EmptyQuotedArgumentEmptiesTheBox) {
    fake::Reset();
    fake::SetCommandLine("qzln.exe \"\"");
    std::string box1 = "unset";
    fake::SetMessageLoopScript([&] { box1 = fake::Text(编辑框1); });
    platform::RunApplication(ProgramMain);
    EXPECT_EQ(box1, "");
}

TEST(ProgramMain, FatalErrorEndsWithMinusOneWithoutTheExitRoutine) {
    fake::Reset();
    fake::SetWindowCreatable(false);
    EXPECT_EQ(platform::RunApplication(ProgramMain), -1);
    EXPECT_EQ(Count(fake::Log(), "exit routine"), 0);

    fake::Reset();
    fake::SetLayoutReadable(false);
    EXPECT_EQ(platform::RunApplication(ProgramMain), -1);
    auto log = fake::Log();
    // The first logged line is the fatal message itself, which shows that nothing was logged
    // before it.
    EXPECT_EQ(log.front(), std::string("fatal ") + texts::kLayoutUnreadable);
    // Reset the globals a fatal error leaves behind for the next test.
    ReleaseGlobals();
}

}  // namespace
