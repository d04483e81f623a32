/*
 * Tests the adapter between the window's task record and the engine. RequestFromRecord turns a
 * TaskParam, the task options and a route proxy text into a DownloadRequest, or refuses.
 * EventRoutineObserver turns the engine's observer calls into calls of a numbered-event routine
 * with five integer arguments, and turns that routine's answer about an existing file into a
 * FileDecision. Routine appends every call to the shared raised list and returns answer, so tests
 * clear raised before they read it.
 */
#include "ui/task_adapter.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui/event_codes.h"

namespace {

using engine::DownloadRequest;
using engine::TaskParam;

// Fills the fields the tests check, with the same numbers the window's OnDownload test expects in
// its record.
TaskParam Record(const std::string& address) {
    TaskParam p;
    p.address = address;
    p.targetPath = "C:\\x\\1.mp3";
    p.connections = 5;
    p.connectTimeout = 5000;
    p.sendTimeout = 5001;
    p.receiveTimeout = 10000;
    p.stopWait = 1000;
    p.receiveBlock = 10240;
    return p;
}

// Host, port, and path with query come from the address, and target, connections, timeouts and
// block size copy across. The retry settings come from the adapter, not from the record.
TEST(TaskAdapter, RecordBecomesTheRequest) {
    TaskParam p = Record("http://m:8080/mp3/1.mp3?x=1");
    p.referer = "";
    engine::TaskOptions options;
    options.policy = engine::TaskPolicy::Terminal();
    DownloadRequest r;
    ASSERT_TRUE(engine::RequestFromRecord(p, options, "", &r));
    EXPECT_EQ(r.url.host, "m");
    EXPECT_EQ(r.url.port, 8080);
    EXPECT_EQ(r.url.path, "/mp3/1.mp3?x=1");
    EXPECT_EQ(r.targetPath, "C:\\x\\1.mp3");
    EXPECT_EQ(r.referer, std::string());  // an empty text stays one, apart from nothing
    EXPECT_FALSE(r.proxy);
    EXPECT_EQ(r.connections, 5);
    EXPECT_EQ(r.connectTimeout, 5000);
    EXPECT_EQ(r.sendTimeout, 5001);
    EXPECT_EQ(r.receiveTimeout, 10000);
    EXPECT_EQ(r.stopWait, 1000);
    EXPECT_EQ(r.receiveBlock, 10240u);
    EXPECT_EQ(r.options.policy.partial, engine::Partial::kKeep);  // the options go with the request
    // The window's retries: 5000 ms apart, 999 in a row.
    EXPECT_EQ(r.retry.pauseMs, 5000);
    EXPECT_EQ(r.retry.maxRetries, 999);
    EXPECT_TRUE(r.retry.pauseAfterProgress);

    // A receiveBlock of 0 falls back to engine::kReceiveBuffer.
    p.receiveBlock = 0;
    ASSERT_TRUE(engine::RequestFromRecord(p, options, "", &r));
    EXPECT_EQ(r.receiveBlock, engine::kReceiveBuffer);
}

// The record's proxy is used while the route proxy text is empty. A non-empty route proxy, here a
// socks5 address, replaces it, along with its kind.
TEST(TaskAdapter, ProxyOfTheRouteWinsOverTheRecords) {
    TaskParam p = Record("http://m/mp3/1.mp3");
    p.proxy = "rec:3128";
    DownloadRequest r;
    ASSERT_TRUE(engine::RequestFromRecord(p, {}, "", &r));
    ASSERT_TRUE(r.proxy);
    EXPECT_EQ(r.proxy->host, "rec");
    ASSERT_TRUE(engine::RequestFromRecord(p, {}, "socks5://sys:1080", &r));
    ASSERT_TRUE(r.proxy);
    EXPECT_EQ(r.proxy->host, "sys");
    EXPECT_EQ(r.proxy->kind, engine::ProxyAddress::Kind::kSocks5);
}

// Refused cases: no address, an empty one, the gopher scheme, an address with no path, and an ftp
// route proxy.
TEST(TaskAdapter, RefusesWhatCannotBeARequest) {
    struct Case {
        std::optional<std::string> address;
        std::string proxy;
    } cases[] = {
        {std::nullopt, ""},
        {"", ""},
        {"gopher://m/1.mp3", ""},
        {"http://m", ""},
        {"http://m/1.mp3", "ftp://p:21"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.value_or("(nothing)") + " " + c.proxy);
        // The record is built with an empty address and then overwritten, so std::nullopt can be
        // tried as well.
        TaskParam p = Record("");
        p.address = c.address;
        DownloadRequest r;
        EXPECT_FALSE(engine::RequestFromRecord(p, {}, c.proxy, &r));
    }
}

// The observer's calls as the window's numbered events, with one task handle.
struct Raised {
    int code, conn, v1, v2, task;
};
std::vector<Raised> raised;
int32_t answer = 0;
int32_t Routine(int32_t code, int32_t conn, int32_t v1, int32_t v2, int32_t task) {
    raised.push_back({code, conn, v1, v2, task});
    return answer;
}

// Per the expected table: ConnectionStarted gives 5, and BlockTaken gives 6 when its flag is true
// and 7 when false. LengthKnown gives 3, Data gives 16, and ConnectionEnded gives 8 or 9 by its
// flag. Ended gives 4 with connection 0, and its value1 is the length, the received bytes when
// stopped, or 0 when the length was never known.
TEST(TaskAdapter, ObserverRaisesTheNumberedEvents) {
    raised.clear();
    auto o = engine::EventRoutineObserver(&Routine);
    o->ConnectionStarted(1);
    o->BlockTaken(1, 0, 100, true);
    o->LengthKnown(1, 300);
    o->BlockTaken(2, 100, 200, false);
    o->Data(2, 40);
    o->ConnectionEnded(1, 100, false);
    o->ConnectionEnded(2, 140, true);
    engine::TaskReport report;
    report.length = 300;
    report.received = 140;
    o->Ended(report);
    report.stopped = true;
    o->Ended(report);
    report.stopped = false;
    report.length = -1;  // never known
    o->Ended(report);
    const std::vector<std::vector<int>> expected = {
        {5, 1, 0, 0},     {6, 1, 0, 100}, {3, 1, 300, 0}, {7, 2, 100, 200}, {16, 2, 40, 0},
        {8, 1, 100, 0},   {9, 2, 140, 0}, {4, 0, 300, 0}, {4, 0, 140, 0},   {4, 0, 0, 0},
    };
    ASSERT_EQ(raised.size(), expected.size());
    for (size_t i = 0; i < raised.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ((std::vector<int>{raised[i].code, raised[i].conn, raised[i].v1, raised[i].v2}), expected[i]);
        // Every event from one observer carries the same task handle.
        EXPECT_EQ(raised[i].task, raised[0].task);
    }
    // Each task has its own handle.
    raised.clear();
    engine::EventRoutineObserver(&Routine)->Data(1, 1);
    o->Data(1, 1);
    ASSERT_EQ(raised.size(), 2u);
    EXPECT_NE(raised[0].task, raised[1].task);
}

// The routine's answer to event 18 decides the outcome: 0 gives kNewName, 2 gives kGoOn, and any
// other answer, such as 1, 6 or -1, gives kAbandon. The event passes the connection and both
// values through unchanged.
TEST(TaskAdapter, FileExistsAnswerBecomesTheDecision) {
    const struct {
        int32_t answer;
        engine::FileDecision decision;
    } cases[] = {{0, engine::FileDecision::kNewName},
                 {2, engine::FileDecision::kGoOn},
                 {1, engine::FileDecision::kAbandon},
                 {6, engine::FileDecision::kAbandon},
                 {-1, engine::FileDecision::kAbandon}};
    auto o = engine::EventRoutineObserver(&Routine);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        raised.clear();
        answer = c.answer;
        EXPECT_EQ(o->FileExists(3, 10, 20), c.decision);
        ASSERT_EQ(raised.size(), 1u);
        EXPECT_EQ((std::vector<int>{raised[0].code, raised[0].conn, raised[0].v1, raised[0].v2}),
                  (std::vector<int>{18, 3, 10, 20}));
    }
    // answer is shared by every use of Routine, so it goes back to 0 for later tests.
    answer = 0;
    // Without a routine the engine hears 0, as from a routine that answered it.
    EXPECT_EQ(engine::EventRoutineObserver(nullptr)->FileExists(1, 1, 1), engine::FileDecision::kNewName);
}

}  // namespace
