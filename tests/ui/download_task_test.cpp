/*
 * Tests OnDownload, which fills the shared task record from the window and starts the timer. Each
 * test starts from a reset fake runtime, fresh globals and the loaded main window. TearDown
 * releases the globals so the next test's InitGlobals starts anew.
 */
#include "ui/download_task.h"

#include <gtest/gtest.h>

#include "ui/globals.h"
#include "platform/fake/fake_runtime.h"
#include "platform/ui_runtime.h"
#include "ui/controls.h"
#include "ui/main_window_layout.h"
#include "ui/progress_display.h"
#include "ui/texts.h"

namespace fake = platform::fake;

namespace {

class DownloadTask : public ::testing::Test {
protected:
    void SetUp() override {
        fake::Reset();
        InitGlobals();
        platform::LoadWindow(MainWindowLayout());
    }
    void TearDown() override { ReleaseGlobals(); }
};

// With 编辑框3 left empty, OnDownload only shows the hint box. The timer stays off (period 0), and
// taskParam keeps its values from SetUp: mode 1, one connection, no callback.
TEST_F(DownloadTask, EmptyFolderBoxShowsTheMessageAndTouchesNothing) {
    OnDownload();
    ASSERT_EQ(fake::Boxes().size(), 1u);
    EXPECT_EQ(fake::Boxes()[0].text, texts::kChooseSaveLocation);
    EXPECT_EQ(fake::Boxes()[0].flags, 0);
    EXPECT_EQ(fake::Boxes()[0].title, texts::kTitleHint);
    EXPECT_EQ(fake::TimerPeriod(), 0);
    EXPECT_EQ(taskParam->mode, 1);
    EXPECT_EQ(taskParam->connections, 1);
    EXPECT_EQ(taskParam->eventCallback, nullptr);
}

// Fields that OnDownload sets are overwritten with fixed values. speedLimit, set to 77 before the
// call, shows that fields it does not set survive. The timer then runs every 1000 ms and no box
// appears.
TEST_F(DownloadTask, FillsTheRecordStartsTheTimerAndKeepsTheRest) {
    platform::SetControlText(编辑框2, "http://m/mp3/1.mp3");
    platform::SetControlText(编辑框3, "C:\\x");
    // targetPath is taken from savePath, not from 编辑框3, so the test sets savePath directly.
    savePath = "C:\\x\\1.mp3";
    taskParam->speedLimit = 77;  // what an earlier download left stays
    OnDownload();
    const engine::TaskParam& p = *taskParam;
    EXPECT_EQ(p.mode, 4096);
    EXPECT_EQ(p.connections, 5);
    EXPECT_EQ(p.stopWait, 1000);
    EXPECT_EQ(p.connectTimeout, 5000);
    EXPECT_EQ(p.sendTimeout, 5001);
    EXPECT_EQ(p.receiveTimeout, 10000);
    EXPECT_EQ(p.receiveBlock, 10240);
    EXPECT_EQ(p.eventCallback, &OnDownloadEvent);
    EXPECT_EQ(p.address, "http://m/mp3/1.mp3");
    EXPECT_EQ(p.targetPath, "C:\\x\\1.mp3");
    EXPECT_EQ(p.speedLimit, 77);
    EXPECT_EQ(p.ftpUser, "anonymous");
    EXPECT_EQ(fake::TimerPeriod(), 1000);
    EXPECT_TRUE(fake::Boxes().empty());
}

}  // namespace
