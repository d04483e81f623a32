// The whole road on the scripted window runtime with the real engine, a real local server
// and real files: parse, browse, download, events, ticks, closing message, reset.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "platform/fake/fake_runtime.h"
#include "platform/ui_runtime.h"
#include "support/http_test_server.h"
#include "ui/controls.h"
#include "ui/download_settings.h"
#include "ui/download_task.h"
#include "ui/globals.h"
#include "ui/main_window_layout.h"
#include "ui/on_parse.h"
#include "ui/progress_display.h"
#include "ui/save_location.h"
#include "ui/task_adapter.h"
#include "ui/texts.h"

namespace fake = platform::fake;
namespace fs = std::filesystem;
using testsupport::HttpTestServer;

namespace {

std::string ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

class WholeJob : public ::testing::Test {
protected:
    void SetUp() override {
        fake::Reset();
        InitGlobals();
        fileSize = 0;
        savePath.clear();
        platform::LoadWindow(MainWindowLayout());
        char tmpl[] = "/tmp/qzln-job-XXXXXX";
        root_ = mkdtemp(tmpl);
        dir_ = root_ / "music";
        fs::create_directory(dir_);
        content_ = testsupport::MakeContent(300000, 7);
        server_.Route("/mp3/abc.mp3", testsupport::ServeFile(content_));
    }
    void TearDown() override {
        ReleaseGlobals();
        server_.Stop();
        fs::remove_all(root_);
    }

    // The UI thread's part of the work: queued display changes and a tick now and then,
    // until the closing message has been answered and the display reset.
    // Waits for the closing box of the download that BrowseAndDownload started: counted from
    // before the click, since a task that fails at once may show it before this looks.
    bool RunUntilTaskEnded() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        const size_t boxesBefore = boxesAtClick_;
        while (std::chrono::steady_clock::now() < deadline) {
            fake::RunPending();
            fake::Tick();
            if (ClosingBoxes() > boxesBefore) {
                // The object holds the task until the call for event 4 has returned; a
                // download started before then would be refused.
                while (engine::IsBusy(*downloader) && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                fake::RunPending();
                return !engine::IsBusy(*downloader);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    size_t ClosingBoxes() {
        size_t n = 0;
        for (const auto& b : fake::Boxes()) n += b.title == texts::kTitleHint;
        return n;
    }
    void BrowseAndDownload(const std::string& address) {
        boxesAtClick_ = ClosingBoxes();
        platform::SetControlText(编辑框2, address);
        fake::QueueFolder(dir_.string());
        OnBrowse();
        OnDownload();
    }
    std::string LastBoxText() { return fake::Boxes().back().text; }
    size_t boxesAtClick_ = 0;
    // Every file below the root, so that a stray byte anywhere shows.
    std::vector<std::string> FilesBelowRoot() {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(root_))
            if (e.is_regular_file()) names.push_back(fs::relative(e.path(), root_).string());
        std::sort(names.begin(), names.end());
        return names;
    }

    HttpTestServer server_;
    fs::path root_, dir_;
    std::shared_ptr<const std::string> content_;
};

TEST_F(WholeJob, ParseBrowseDownloadThenTheDisplayResets) {
    server_.Route("/dance/play/1.html", testsupport::Respond(200, "<script>var s_str+\"abc.m4a\"}];</script>"));
    platform::SetControlText(编辑框1, server_.BaseUrl() + "/dance/play/1.html");
    OnParse();
    EXPECT_EQ(fake::Text(编辑框2), AudioAddress("abc"));

    // The media host is the site's; the test's copy of the file is on the local server.
    BrowseAndDownload(server_.BaseUrl() + "/mp3/abc.mp3");
    EXPECT_EQ(fake::Text(编辑框3), dir_.string());
    EXPECT_EQ(savePath, dir_.string() + "\\abc.mp3");
    EXPECT_EQ(fake::TimerPeriod(), 1000);
    ASSERT_TRUE(RunUntilTaskEnded());

    EXPECT_TRUE(ReadFile(dir_ / "abc.mp3") == *content_);
    EXPECT_EQ(LastBoxText(), texts::kDownloadDone);
    EXPECT_EQ(fake::Boxes().back().flags, 64);
    auto log = fake::Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "status 0 = 292.97KB"), log.end());
    EXPECT_EQ(fake::TimerPeriod(), 0);
    for (int part = 0; part < 4; ++part) EXPECT_EQ(fake::StatusText(part), "");
    EXPECT_EQ(fake::ProgressPos(), 0);
    EXPECT_EQ(fileSize.load(), 300000.0);  // kept until the next size arrives
}

TEST_F(WholeJob, ExistingFileYesTwiceGivesNewNamesNoCancels) {
    std::ofstream(dir_ / "abc.mp3") << "original";
    int questions = 0;
    bool answerYes = true;
    fake::SetBoxAnswer([&](const fake::Box& b) {
        if (b.flags != 4) return 1;
        ++questions;
        return answerYes ? 6 : 7;
    });
    const std::string address = server_.BaseUrl() + "/mp3/abc.mp3";
    for (const char* expected : {"abc(1).mp3", "abc(2).mp3"}) {
        SCOPED_TRACE(expected);
        BrowseAndDownload(address);
        ASSERT_TRUE(RunUntilTaskEnded());
        EXPECT_TRUE(ReadFile(dir_ / expected) == *content_);
        EXPECT_EQ(LastBoxText(), texts::kDownloadDone);
    }
    answerYes = false;
    BrowseAndDownload(address);
    ASSERT_TRUE(RunUntilTaskEnded());
    EXPECT_EQ(LastBoxText(), texts::kDownloadCancelled);
    EXPECT_EQ(questions, 3);
    EXPECT_EQ(ReadFile(dir_ / "abc.mp3"), "original");
    EXPECT_EQ(FilesBelowRoot(), (std::vector<std::string>{"music/abc(1).mp3", "music/abc(2).mp3", "music/abc.mp3"}));
}

TEST_F(WholeJob, ServerFailureIsReportedAsFailure) {
    server_.Route("/mp3/missing.mp3", testsupport::Respond(404, "no such track"));
    BrowseAndDownload(server_.BaseUrl() + "/mp3/missing.mp3");
    ASSERT_TRUE(RunUntilTaskEnded());
    EXPECT_EQ(LastBoxText(), texts::kDownloadFailed);
    EXPECT_EQ(fake::Boxes().back().flags, 48);
    EXPECT_TRUE(FilesBelowRoot().empty());
}

TEST_F(WholeJob, HostileFileNamesWriteNothingAnywhere) {
    for (const char* name : {"..", ".", "", "x.mp3:stream"}) {
        SCOPED_TRACE(name);
        server_.Route(std::string("/mp3/") + name, testsupport::ServeFile(content_));
        BrowseAndDownload(server_.BaseUrl() + "/mp3/" + name);
        ASSERT_TRUE(RunUntilTaskEnded());
        EXPECT_EQ(LastBoxText(), texts::kDownloadFailed);
        EXPECT_TRUE(FilesBelowRoot().empty());
    }
}

TEST_F(WholeJob, SecondClickDuringADownloadLeavesItRunning) {
    server_.Route("/mp3/slow.mp3", testsupport::ServeFile(content_, {.bytesPerSecond = 400000, .extraHeaders = {}}));
    BrowseAndDownload(server_.BaseUrl() + "/mp3/slow.mp3");
    platform::SetControlText(编辑框2, server_.BaseUrl() + "/mp3/other.mp3");
    OnDownload();  // refused by the engine: the running task goes on
    EXPECT_EQ(taskParam->address, server_.BaseUrl() + "/mp3/other.mp3");
    ASSERT_TRUE(RunUntilTaskEnded());
    EXPECT_TRUE(ReadFile(dir_ / "slow.mp3") == *content_);
    EXPECT_EQ(LastBoxText(), texts::kDownloadDone);
}

TEST_F(WholeJob, ParsingAnotherTrackKeepsTheChosenFileName) {
    BrowseAndDownload(server_.BaseUrl() + "/mp3/abc.mp3");
    ASSERT_TRUE(RunUntilTaskEnded());
    server_.Route("/dance/play/2.html", testsupport::Respond(200, "s_str+\"xyz.m4a\"}];"));
    platform::SetControlText(编辑框1, server_.BaseUrl() + "/dance/play/2.html");
    OnParse();
    EXPECT_EQ(fake::Text(编辑框2), AudioAddress("xyz"));
    EXPECT_EQ(savePath, dir_.string() + "\\abc.mp3");
}

// Holds the task's end back until the window is closing, as a slow engine thread would be:
// the end must then need nothing of the object that is being destroyed.
class LateEnd : public engine::TaskObserver {
  public:
    explicit LateEnd(std::shared_ptr<engine::TaskObserver> inner) : inner_(std::move(inner)) {}
    engine::FileDecision FileExists(int c, int64_t l, int64_t r) override { return inner_->FileExists(c, l, r); }
    void LengthKnown(int c, int64_t l) override { inner_->LengthKnown(c, l); }
    void Data(int c, int64_t b) override { inner_->Data(c, b); }
    void Ended(const engine::TaskReport& report) override {
        ending.set_value();
        closed.get_future().wait();
        inner_->Ended(report);
        ended.set_value();
    }
    std::promise<void> ending, closed, ended;

  private:
    std::shared_ptr<engine::TaskObserver> inner_;
};

TEST_F(WholeJob, TaskEndingWhileTheWindowClosesStillTellsItsOutcome) {
    engine::TaskParam& p = *taskParam;
    ApplyDownloadSettings(p, 1, OnDownloadEvent);
    p.stopWait = 0;  // the object gives the task up at once
    p.address = server_.BaseUrl() + "/mp3/abc.mp3";
    p.targetPath = (dir_ / "abc.mp3").string();
    engine::DownloadRequest request;
    ASSERT_TRUE(engine::RequestFromRecord(p, engine::TaskOptions(), "", &request));
    auto observer = std::make_shared<LateEnd>(engine::EventRoutineObserver(OnDownloadEvent, OnDownloadEnded));
    auto ending = observer->ending.get_future(), ended = observer->ended.get_future();
    ASSERT_TRUE(engine::StartTask(*downloader, std::move(request), observer));
    ASSERT_EQ(ending.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    ReleaseGlobals();
    observer->closed.set_value();
    ASSERT_EQ(ended.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    fake::RunPending();
    EXPECT_EQ(LastBoxText(), texts::kDownloadDone);
    EXPECT_TRUE(ReadFile(dir_ / "abc.mp3") == *content_);
}

}  // namespace
