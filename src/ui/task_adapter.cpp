/*
 * Turns the window's task record and numbered event routine into the engine's request and
 * observer. AddTask first refuses a busy object, then builds the request with RequestFromRecord,
 * and only then starts the task. The task starts with a fresh EventRoutineAdapter, which maps each
 * typed observer call to one event code. The adapter narrows 64-bit values to int32 and tags every
 * event with a single handle taken from a shared counter.
 */
#include "ui/task_adapter.h"

#include <algorithm>
#include <atomic>

#include "ui/event_codes.h"

namespace engine {
namespace {

// Shared by all adapters: fetch_add gives each one a distinct handle (1, 2, 3, in creation order),
// even when adapters are created on different threads.
std::atomic<int32_t> nextTaskHandle{1};

class EventRoutineAdapter : public TaskObserver {
  public:
    EventRoutineAdapter(EventRoutine routine, EndedRoutine ended)
        : routine_(routine), ended_(ended), handle_(nextTaskHandle.fetch_add(1)) {}

    FileDecision FileExists(int conn, int64_t localLength, int64_t remoteLength) override {
        // With no routine set, Raise gives 0, so the decision is a new name.
        switch (Raise(ui::kEventFileExists, conn, localLength, remoteLength)) {
            case 0:
                return FileDecision::kNewName;
            case 2:
                return FileDecision::kGoOn;
            default:
                return FileDecision::kAbandon;
        }
    }
    void LengthKnown(int conn, int64_t length) override { Raise(ui::kEventLength, conn, length, 0); }
    void Data(int conn, int64_t bytes) override { Raise(ui::kEventData, conn, bytes, 0); }
    void ConnectionStarted(int conn) override { Raise(ui::kEventWorkerStarted, conn, 0, 0); }
    void BlockTaken(int conn, int64_t start, int64_t end, bool first) override {
        Raise(first ? ui::kEventFirstBlock : ui::kEventNextBlock, conn, start, end);
    }
    void ConnectionEnded(int conn, int64_t reached, bool failed) override {
        Raise(failed ? ui::kEventConnectionFailed : ui::kEventConnectionDone, conn, reached, 0);
    }
    // ended_ runs before event 4, so OnDownloadEnded has stored the report's completeness before
    // the routine handles the end. A negative length is reported as 0.
    void Ended(const TaskReport& report) override {
        if (ended_)
            ended_(report);
        // A stopped task tells what it received; any other the length as far as known.
        Raise(ui::kEventTaskEnded, 0, report.stopped ? report.received : std::max<int64_t>(report.length, 0), 0);
    }

  private:
    // The window's tasks stay below 2^31 bytes (kWindowMaxLength), so every figure fits;
    // a local file's length is the one that may not, and is shown at most as 2^31 - 1.
    int32_t Raise(int code, int conn, int64_t v1, int64_t v2) {
        // Without a routine every event is dropped, and 0 is returned.
        return routine_ ? routine_(code, conn, Fit(v1), Fit(v2), handle_) : 0;
    }
    // Example: 5,000,000,000 becomes 2,147,483,647.
    static int32_t Fit(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

    const EventRoutine routine_;
    const EndedRoutine ended_;
    const int32_t handle_;
};

}  // namespace

bool RequestFromRecord(const TaskParam& param,
                       const TaskOptions& options,
                       const std::string& proxy,
                       DownloadRequest* out) {
    DownloadRequest r;
    // Nothing, an empty text, and an address ParseUrl rejects all fail before anything reaches
    // out.
    if (!param.address || param.address->empty() || !ParseUrl(*param.address, &r.url))
        return false;
    // Both arms yield a std::string value, so proxyText refers to a temporary kept alive by the
    // reference, not to proxy itself.
    const std::string& proxyText = !proxy.empty() ? proxy : param.proxy.value_or(std::string());
    if (!proxyText.empty()) {
        ProxyAddress parsed;
        // An unreadable proxy fails the whole request instead of falling back to a direct route.
        if (!ParseProxyAddress(proxyText, &parsed))
            return false;
        r.proxy = parsed;
    }
    // A missing target path becomes empty text; the request keeps no separate "nothing".
    r.targetPath = param.targetPath.value_or(std::string());
    r.referer = param.referer;
    r.connections = param.connections;
    r.speedLimit = param.speedLimit;
    r.connectTimeout = param.connectTimeout;
    r.sendTimeout = param.sendTimeout;
    r.receiveTimeout = param.receiveTimeout;
    r.stopWait = param.stopWait;
    // 0 or less: the engine's whole buffer.
    r.receiveBlock = param.receiveBlock <= 0 ? kReceiveBuffer : static_cast<size_t>(param.receiveBlock);
    r.options = options;
    *out = std::move(r);
    return true;
}

std::shared_ptr<TaskObserver> EventRoutineObserver(EventRoutine routine, EndedRoutine ended) {
    return std::make_shared<EventRoutineAdapter>(routine, ended);
}

bool AddTask(Download& download,
             const TaskParam& param,
             const TaskOptions& options,
             const std::string& proxy,
             EndedRoutine ended) {
    // Checked first, so a busy object causes no parsing and its running task is left alone.
    if (IsBusy(download))
        return false;
    DownloadRequest request;
    if (!RequestFromRecord(param, options, proxy, &request))
        return false;
    // A new observer per start, so each task gets its own handle.
    return StartTask(download, std::move(request), EventRoutineObserver(param.eventCallback, ended));
}

}  // namespace engine
