#include "engine/task_events.h"

#include <chrono>
#include <mutex>

#include "engine/observer.h"

namespace engine {

void TaskEvent::DeliverTo(TaskObserver& observer) const {
    switch (kind) {
        case Kind::kConnectionStarted:
            observer.ConnectionStarted(conn);
            break;
        case Kind::kBlockTaken:
            observer.BlockTaken(conn, a, b, first);
            break;
        case Kind::kLength:
            observer.LengthKnown(conn, a);
            break;
        case Kind::kData:
            observer.Data(conn, a);
            break;
        case Kind::kConnectionEnded:
            observer.ConnectionEnded(conn, a, failed);
            break;
    }
}

void TaskEvents::Push(const TaskEvent& e) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(e);
        ++queued_;
        if (e.kind == TaskEvent::Kind::kConnectionEnded) {
            // The end of a connection ends a gathering: a short file's task ends with it. Its
            // worker's end follows at once and wakes the task thread.
            gathering_ = false;
        } else if ((e.kind == TaskEvent::Kind::kData || e.kind == TaskEvent::Kind::kLength) && !gathering_ &&
                   !nudged_) {
            // The other events ride along with the data or the end that follows them, or
            // with the task thread's next look: a wake-up each would cost a list of short
            // files more than the files. The length wakes it too: the growth's first looks
            // are timed from it, and the thread sleeps without a deadline until then. The
            // thread takes the whole queue when it wakes.
            wake = nudged_ = true;
        }
    }
    if (wake)
        cv_.notify_one();
}

void TaskEvents::Poke() {
    {
        std::lock_guard lock(mutex_);
        nudged_ = true;
        gathering_ = false;
    }
    cv_.notify_one();
}

bool TaskEvents::Take(std::vector<TaskEvent>* batch, int64_t waitMs) {
    std::unique_lock lock(mutex_);
    auto ready = [&] { return !queue_.empty() || nudged_; };
    if (waitMs < 0)
        cv_.wait(lock, ready);
    else
        cv_.wait_for(lock, std::chrono::milliseconds(waitMs), ready);
    const bool woken = ready();
    batch->swap(queue_);
    queue_.clear();
    nudged_ = false;
    taken_ = queued_;
    return woken;
}

void TaskEvents::Delivered() {
    {
        std::lock_guard lock(mutex_);
        delivered_ = taken_;
    }
    deliveredCv_.notify_all();
}

void TaskEvents::Gather() {
    std::unique_lock lock(mutex_);
    if (nudged_)
        return;
    gathering_ = true;
    cv_.wait_for(lock, std::chrono::milliseconds(1), [&] { return !gathering_; });
    gathering_ = false;
}

void TaskEvents::WaitDelivered() {
    std::unique_lock lock(mutex_);
    const uint64_t upTo = queued_;
    if (delivered_ >= upTo)
        return;
    nudged_ = true;
    cv_.notify_one();
    // The task thread outlives its connections, so it gets there; the bound is for safety.
    deliveredCv_.wait_for(lock, std::chrono::seconds(5), [&] { return delivered_ >= upTo; });
}

}  // namespace engine
