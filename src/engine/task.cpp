#include "engine/task.h"

#include <algorithm>
#include <chrono>

#include "engine/connection.h"
#include "engine/events.h"
#include "engine/naming.h"
#include "engine/steady_time.h"

namespace engine {
Task::Task(DownloadRequest request, std::shared_ptr<TaskObserver> observer)
    : config_(std::move(request)), url_(config_.url), observer_(std::move(observer)) {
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
        blocksChanged_.notify_all();
    }
    std::lock_guard lock(mutex_);
    for (auto& [conn, halt] : halts_)
        halt->Stop();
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
    // A connection may not have seen the stop yet, or may be writing what arrived before it.
    std::unique_lock lock(blockMutex_);
    detached_ = true;
    writesDone_.wait(lock, [&] { return writesUnderWay_ == 0; });
    file_.reset();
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
    r.fileCreated = created_;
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

void Task::Deliver(const Event& e) {
    auto observer = Observer();
    if (!observer)
        return;
    switch (e.code) {
        case kEventData:
            observer->Data(e.conn, e.v1);
            break;
        case kEventLength:
            observer->LengthKnown(e.conn, e.v1);
            break;
        case kEventWorkerStarted:
            observer->ConnectionStarted(e.conn);
            break;
        case kEventFirstBlock:
        case kEventNextBlock:
            observer->BlockTaken(e.conn, e.v1, e.v2, e.code == kEventFirstBlock);
            break;
        case kEventConnectionDone:
        case kEventConnectionFailed:
            observer->ConnectionEnded(e.conn, e.v1, e.code == kEventConnectionFailed);
            break;
        default:
            break;
    }
}

void Task::Queue(int code, int conn, int64_t v1, int64_t v2) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(Event{code, conn, v1, v2});
        ++queued_;
        if (code == kEventConnectionDone || code == kEventConnectionFailed) {
            // The end of a connection ends a gathering: a short file's task ends with it. Its
            // worker's end follows at once and wakes the task thread.
            gathering_ = false;
        } else if (code == kEventData && !gathering_ && !nudged_) {
            // The other events ride along with the data or the end that follows them, or
            // with the task thread's next look: a wake-up each would cost a list of short
            // files more than the files. The thread drains the whole queue when it wakes.
            wake = nudged_ = true;
        }
    }
    if (wake)
        cv_.notify_one();
}

void Task::DeliverQueued() {
    std::unique_lock lock(mutex_);
    const uint64_t upTo = queued_;
    if (delivered_ >= upTo)
        return;
    nudged_ = true;
    cv_.notify_one();
    // The task thread outlives its connections, so it gets there; the bound is for safety.
    deliveredCv_.wait_for(lock, std::chrono::seconds(5), [&] { return delivered_ >= upTo; });
}

bool Task::StartWorker(int conn, std::optional<size_t> block) {
    std::lock_guard lock(mutex_);
    if (stopFlag())
        return false;
    auto halt = std::make_shared<ConnectionSignal>();
    ++liveWorkers_;
    if (!workers_.Run([self = shared_from_this(), conn, block, halt] {
            Connection(self, conn, block, halt).Run();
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
    cv_.notify_one();
}

void Task::Run() {
    startMs_ = SteadyMs();
    StartWorker(nextConn_++, std::nullopt);  // without even one, the task ends at once
    std::vector<Event> batch;
    uint64_t taken = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            // While the task may still grow, a stall is looked at soon after it begins.
            const auto idle = std::chrono::milliseconds(mayGrow_.load(std::memory_order_relaxed) ? 25 : 100);
            cv_.wait_for(lock, idle, [&] { return !queue_.empty() || liveWorkers_ == 0; });
            if (queue_.empty() && liveWorkers_ == 0)
                break;
            batch.assign(queue_.begin(), queue_.end());
            queue_.clear();
            nudged_ = false;
            taken = queued_;
        }
        // While data flows, let a millisecond's events gather: one wake-up per batch
        // instead of one per read keeps the cost of events small at loopback speeds. Not at
        // the start or the end of a connection, which a short file reaches at once: a list
        // of them would wait a few milliseconds a file for nothing.
        bool flowing = false;
        for (const Event& e : batch) {
            flowing =
                (flowing || e.code == kEventData) && e.code != kEventConnectionDone && e.code != kEventConnectionFailed;
            Deliver(e);
        }
        batch.clear();
        {
            std::lock_guard lock(mutex_);
            delivered_ = taken;
        }
        deliveredCv_.notify_all();
        Grow(SteadyMs());
        if (flowing) {
            std::unique_lock lock(mutex_);
            gathering_ = true;
            cv_.wait_for(lock, std::chrono::milliseconds(1), [&] { return !gathering_ || liveWorkers_ == 0; });
            gathering_ = false;
        }
    }
    // Each worker has left its connection; what its thread still holds of the task it lets
    // go of on its own.
    {
        std::lock_guard lock(blockMutex_);
        complete_ = !filePath_.empty() && blocks_.AllComplete();  // file_ is gone if given up
        stopped_ = stopFlag() && !failing_.load();
        CloseTarget();
    }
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
        Queue(kEventFirstBlock, conn, blocks_[0].start, blocks_[0].end);
    }
    if (Failure f = OpenTarget(conn, length); f != Failure::kNone)
        return f;
    Queue(kEventLength, conn, length, 0);
    StartFurtherWorkers(splitCount, SteadyMs());
    return Failure::kNone;
}

}  // namespace engine
