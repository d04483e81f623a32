/*
 * Shared fixture for the engine's network tests. OnEvent hands each engine event to whichever
 * EventLog CurrentLog points at and returns that log's answer, or 0. SetUp makes a fresh scratch
 * folder and points CurrentLog at the test's log; TearDown clears the pointer before stopping the
 * server and removing the folder. Add turns a tool-style record into a request carrying the
 * fixture's retry policy. RunTask adds the task, steps an optional lockstep link, then waits for
 * event 4 and an idle object.
 */
#include "engine_fixture.h"

#include <atomic>
#include <fstream>
#include <sstream>

#include "engine/steady_time.h"

namespace enginetest {

// A function-local static, so the pointer is null until a test's SetUp sets it; while null,
// OnEvent drops events and returns 0.
EventLog*& CurrentLog() {
    static EventLog* log = nullptr;
    return log;
}

int32_t OnEvent(int32_t code, int32_t conn, int32_t v1, int32_t v2, int32_t task) {
    EventLog* log = CurrentLog();
    if (!log)
        return 0;
    // The calling thread is kept so tests can check which thread delivered each event.
    Event e{code, conn, v1, v2, task, std::this_thread::get_id()};
    log->Add(e);
    return log->answer ? log->answer(e) : 0;
}

engine::TaskParam ToolParam(const std::string& address, const std::string& target) {
    engine::TaskParam p;
    p.mode = 4096;
    p.address = address;
    p.targetPath = target;
    p.connections = 5;
    p.stopWait = 1000;
    p.connectTimeout = 5000;
    p.sendTimeout = 5001;
    p.receiveTimeout = 10000;
    p.receiveBlock = 10240;
    p.eventCallback = &OnEvent;
    return p;
}

std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected)
        return ::testing::AssertionSuccess();
    // Counts the common prefix: "abcX" against "abcY" gives 3, and when one string is a prefix of
    // the other, the shorter length.
    size_t i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i])
        ++i;
    return ::testing::AssertionFailure() << "got " << actual.size() << " bytes, expected " << expected.size()
                                         << ", first difference at " << i;
}

void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

std::string Target(const std::filesystem::path& dir, const std::string& name) {
    // The name's bytes go to the engine as they are (code page 936 on Windows).
    return dir.string() + static_cast<char>(std::filesystem::path::preferred_separator) + name;
}

void EngineTest::SetUp() {
    // The counter keeps two SetUp calls that read the same steady-clock value from sharing a
    // folder.
    static std::atomic<int> counter{0};
    dir_ = std::filesystem::temp_directory_path() /
           ("qzln-engine-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "-" +
            std::to_string(counter++));
    std::filesystem::create_directories(dir_);
    CurrentLog() = &log_;
    retry_.pauseMs = 20;
}

void EngineTest::TearDown() {
    // Cleared first, so events from a task still winding down after the test find no log.
    CurrentLog() = nullptr;
    server_.Stop();
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing in teardown.
    std::filesystem::remove_all(dir_, ec);
}

bool EngineTest::Add(engine::Download& d, const engine::TaskParam& p, const engine::TaskOptions& options) {
    engine::DownloadRequest request;
    if (engine::IsBusy(d) || !engine::RequestFromRecord(p, options, std::string(), &request))
        return false;
    request.retry = retry_;
    return engine::StartTask(d, std::move(request), engine::EventRoutineObserver(p.eventCallback));
}

namespace {

// The engine's clock is the link's while one task runs, and the steady clock again after.
class LinkTime {
  public:
    explicit LinkTime(bool on) {
        if (on)
            engine::SetClockSource(&testsupport::LockstepLink::NowUs);
    }
    // Resets to the steady clock even when the constructor set nothing.
    ~LinkTime() { engine::SetClockSource(nullptr); }
    LinkTime(const LinkTime&) = delete;
    LinkTime& operator=(const LinkTime&) = delete;
};

}  // namespace

void EngineTest::RunTask(engine::Download& d,
                         const engine::TaskParam& p,
                         const engine::TaskOptions& options,
                         testsupport::LockstepLink* link) {
    // Made before the assertion, so the clock is restored even when a failed ASSERT_TRUE returns
    // early.
    LinkTime time(link != nullptr);
    ASSERT_TRUE(Add(d, p, options));
    // Without a link the loop is skipped and WaitFor waits in real time, up to 60 s.
    while (link && log_.Count(ui::kEventTaskEnded) == 0)
        link->Step(engine::GetDoneLength(d));
    ASSERT_TRUE(log_.WaitFor(ui::kEventTaskEnded, 60000)) << "no event 4";
    WaitUntilIdle(d);
}

void EngineTest::WaitUntilIdle(engine::Download& d) {
    // The object is empty once the call for event 4 has returned: at once, unless the
    // machine is busy; the bound is only there so that a hang shows as a failure.
    for (int i = 0; i < 30000 && engine::IsBusy(d); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_FALSE(engine::IsBusy(d)) << "event 4 came, but the object stayed busy";
}

}  // namespace enginetest
