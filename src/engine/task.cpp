#include "engine/task.h"

#include <algorithm>
#include <chrono>

#include "engine/naming.h"
#include "engine/steady_time.h"

namespace engine {
Task::Task(DownloadRequest request, std::shared_ptr<TaskObserver> observer, ConnectionRoutine connection)
    : config_(std::move(request)),
      connection_(std::move(connection)),
      url_(config_.url),
      observer_(std::move(observer)) {
    // A resumed file is held to the version its record names from its first request on.
    if (const auto& resume = config_.options.resume) {
        pinned_ = VersionOf(resume->validators, resume->length);
        asksIfRange_ = pinned_.Pinned();
    }
}

Task::~Task() = default;

bool Task::Start() {
    state_.store(TaskState::kRunning, std::memory_order_release);
    if (thread_.Run([self = shared_from_this()] { self->Run(); }))
        return true;
    state_.store(TaskState::kCreated);
    return false;
}

void Task::Stop() {
    // Only a task that has not ended can be stopping.
    for (TaskState s = State(); s == TaskState::kCreated || s == TaskState::kRunning;)
        if (state_.compare_exchange_weak(s, TaskState::kStopping, std::memory_order_acq_rel))
            break;
    {
        std::lock_guard lock(blockMutex_);
        BlocksChanged();
    }
    {
        std::lock_guard lock(mutex_);
        for (auto& [conn, halt] : halts_)
            halt->Stop();
    }
    events_.Poke();
}

bool Task::WaitFinished(int ms) {
    {
        std::unique_lock lock(mutex_);
        if (!endedCv_.wait_for(lock, std::chrono::milliseconds(std::max(ms, 0)), [&] { return Ended(); }))
            return false;
    }
    // It set the state as its last step: it is leaving its routine.
    thread_.Wait();
    return true;
}

void Task::Detach() {
    {
        std::lock_guard lock(mutex_);
        observer_.reset();
    }
    {
        std::lock_guard lock(blockMutex_);
        detached_ = true;
    }
    // A connection may not have seen the stop yet, or may be writing what arrived before it.
    file_.GiveUp();
}

int64_t Task::TakeSpeed() {
    return Ended() ? 0 : speed_.exchange(0);
}

int64_t Task::DoneLength() const {
    return Ended() ? 0 : done_.load();
}

Url Task::CurrentUrl() {
    std::lock_guard lock(mutex_);
    return url_;
}

void Task::SetUrl(const Url& url) {
    std::lock_guard lock(mutex_);
    url_ = url;
}

int64_t Task::FileLength() {
    std::lock_guard lock(blockMutex_);
    return length_;
}

TaskReport Task::Report() {
    TaskReport r;
    r.ended = Ended();
    {
        std::lock_guard lock(mutex_);
        r.failure = failure_;
        r.httpStatus = failureStatus_;
        r.host = url_.host;
    }
    std::lock_guard lock(blockMutex_);
    r.complete = complete_;
    r.stopped = stopped_;
    r.fileCreated = file_.Created();
    r.length = length_;
    r.validators = validators_;
    r.digest = digest_;
    r.received = done_.load();
    r.retries = Retries();
    if (!LastWait(&r.waitStatus, &r.waitUntilMs))
        r.waitStatus = -1;
    return r;
}

void Task::NoteFailure(Failure f, int httpStatus) {
    std::lock_guard lock(mutex_);
    if (failure_ != Failure::kNone || f == Failure::kNone)
        return;
    failure_ = f;
    failureStatus_ = httpStatus;
}

void Task::Fail(Failure f) {
    NoteFailure(f, 0);
    if (!stopFlag())
        failing_.store(true);
    Stop();
}

FileVersion Task::Pinned() {
    std::lock_guard lock(blockMutex_);
    return pinned_;
}

void Task::NoteRetry(int httpStatus, int64_t untilMs) {
    retries_.fetch_add(1);
    std::lock_guard lock(mutex_);
    waitStatus_ = httpStatus;
    waitUntilMs_ = untilMs;
}

bool Task::LastWait(int* httpStatus, int64_t* untilMs) {
    std::lock_guard lock(mutex_);
    *httpStatus = waitStatus_;
    *untilMs = waitUntilMs_;
    return waitStatus_ >= 0;
}

int Task::RunningConnections() {
    std::lock_guard lock(mutex_);
    return liveWorkers_;
}

std::shared_ptr<TaskObserver> Task::Observer() {
    std::lock_guard lock(mutex_);
    return observer_;
}

bool Task::StartWorker(int conn, std::optional<size_t> block) {
    std::lock_guard lock(mutex_);
    if (stopFlag())
        return false;
    auto halt = std::make_shared<ConnectionSignal>();
    ++liveWorkers_;
    if (!workers_.Run([self = shared_from_this(), conn, block, halt] {
            self->connection_(self, conn, block, halt);
            self->WorkerEnded(conn);
        })) {
        --liveWorkers_;
        return false;
    }
    halts_[conn] = std::move(halt);
    return true;
}

void Task::WorkerEnded(int conn) {
    {
        std::lock_guard lock(mutex_);
        halts_.erase(conn);
        --liveWorkers_;
    }
    events_.Poke();
}

void Task::Run() {
    startMs_ = SteadyMs();
    StartWorker(nextConn_++, std::nullopt);  // without even one, the task ends at once
    std::vector<TaskEvent> batch;
    for (;;) {
        // While the task may still grow, it looks again when the rule could decide otherwise
        // with no byte more; else only an event, a connection's end or a stop wakes it.
        int64_t waitMs = -1;
        {
            std::lock_guard lock(blockMutex_);
            const int64_t now = SteadyMs();
            if (const int64_t at = growth_.NextLookMs(now); at >= 0)
                waitMs = std::max<int64_t>(at - now, 0);
        }
        if (RunningConnections() == 0)
            waitMs = 0;  // a connection that ends from now on pokes the queue
        events_.Take(&batch, waitMs);
        // Once none runs, every event of theirs is queued: the last of them, or the end.
        if (batch.empty() && RunningConnections() == 0) {
            events_.Take(&batch, 0);
            if (batch.empty())
                break;
        }
        // While data flows, the next events gather a moment. Not at the start or the end of
        // a connection, which a short file reaches at once: a list of them would wait a few
        // milliseconds a file for nothing.
        bool flowing = false;
        auto observer = Observer();
        for (const TaskEvent& e : batch) {
            flowing = (flowing || e.kind == TaskEvent::Kind::kData) && e.kind != TaskEvent::Kind::kConnectionEnded;
            if (observer)
                e.DeliverTo(*observer);
        }
        observer.reset();
        batch.clear();
        events_.Delivered();
        Grow(SteadyMs());
        if (flowing)
            events_.Gather();
    }
    // Each worker has left its connection; what its thread still holds of the task it lets
    // go of on its own.
    {
        std::lock_guard lock(blockMutex_);
        complete_ = file_.Open() && blocks_.AllComplete();
        stopped_ = stopFlag() && !failing_.load();
    }
    file_.Close(complete_ || config_.options.policy.partial == Partial::kKeep);
    TaskReport report = Report();
    report.ended = true;
    if (auto observer = Observer())
        observer->Ended(report);
    std::lock_guard lock(mutex_);
    // The front end's last word was the call above: let go of its observer.
    observer_.reset();
    state_.store(TaskState::kEnded, std::memory_order_release);
    endedCv_.notify_all();
}

Failure Task::OnLength(int conn, const FileVersion& version, const Validators& validators) {
    const int64_t length = version.length;
    size_t splitCount;
    {
        std::lock_guard lock(blockMutex_);
        length_ = length;
        validators_ = validators;
        pinned_ = version;
        // A resumed file asked If-Range from its first request on, unless its host refused.
        if (!config_.options.resume)
            asksIfRange_ = config_.options.policy.pinning == Pinning::kAskAndCompare && version.Pinned();
        PlanBlocks(length, SteadyMs());
        splitCount = blocks_.size();
        blocks_[0].owner = conn;
        Queue(TaskEvent::Block(conn, blocks_[0].start, blocks_[0].end, true));
    }
    if (Failure f = OpenTarget(conn, length); f != Failure::kNone)
        return f;
    Queue(TaskEvent::Length(conn, length));
    StartFurtherWorkers(splitCount, SteadyMs());
    return Failure::kNone;
}

}  // namespace engine
