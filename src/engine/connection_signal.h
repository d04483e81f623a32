// What other threads tell a connection worker while it waits: the task has stopped, another
// connection took over the rest of its block, or the task needs it no more (it was on trial
// and did not pay). Each ends its waits at once.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

#include "platform/lock.h"

namespace engine {

class ConnectionSignal {
  public:
    void Stop() {
        stopped_.store(true);
        wake_.store(true);
        Notify();
    }
    void TakeOver() {
        takenOver_.store(true);
        wake_.store(true);
        Notify();
    }
    void Retire() {
        retired_.store(true);
        wake_.store(true);
        Notify();
    }
    bool retired() const { return retired_.load(); }
    // The flag the network waits watch.
    const std::atomic<bool>& wake() const { return wake_; }
    // The flag of a stop alone: for waits that hold whatever becomes of the block.
    const std::atomic<bool>& stopped() const { return stopped_; }
    bool woken() const { return wake_.load(); }
    // Clears a take-over once the worker has seen it; false when it was not one (a stop).
    bool ClearTakeOver() {
        if (!takenOver_.exchange(false))
            return false;
        wake_.store(false);
        return true;
    }

    // Waits `ms`, or less when stopped; false when stopped. A take-over does not end it: a
    // wait that a server asked for holds whichever block comes next.
    bool Sleep(int64_t ms) { return !WaitFor(ms, stopped_); }
    // Waits `ms`, or less when stopped or taken over; false when either came.
    bool Doze(int64_t ms) { return !WaitFor(ms, wake_); }

  private:
    bool WaitFor(int64_t ms, const std::atomic<bool>& flag) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return flag.load(); });
    }
    void Notify() {
        std::lock_guard lock(mutex_);
        cv_.notify_all();
    }

    platform::Mutex mutex_;
    platform::CondVar cv_;
    std::atomic<bool> stopped_{false};
    std::atomic<bool> wake_{false};
    std::atomic<bool> takenOver_{false};
    std::atomic<bool> retired_{false};
};

}  // namespace engine
