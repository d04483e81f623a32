// What other threads tell a connection worker while it waits: the task has stopped, another
// connection took over the rest of its block, or the task needs it no more (it was on trial
// and did not pay). Each ends its waits at once: the socket waits through the waker, which
// they watch beside the socket, the pauses through the condition variable.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

#include "platform/lock.h"
#include "platform/waker.h"

namespace engine {

class ConnectionSignal {
  public:
    void Stop() {
        stopped_.store(true);
        Wake();
    }
    void TakeOver() {
        takenOver_.store(true);
        Wake();
    }
    void Retire() {
        retired_.store(true);
        Wake();
    }
    bool retired() const { return retired_.load(); }
    // What the network waits watch: any of the three.
    const platform::Waker& wake() const { return wake_; }
    bool woken() const { return wake_.woken(); }
    // Clears a take-over once the worker has seen it; false when it was not one (a stop).
    bool ClearTakeOver() {
        if (!takenOver_.exchange(false))
            return false;
        wake_.Clear();
        // A stop or retirement that came meanwhile still ends the waits.
        if (stopped_.load() || retired_.load())
            wake_.Wake();
        return true;
    }

    // Waits `us`, or less when stopped; false when stopped. A take-over does not end it: a
    // wait that a server asked for, or the run's bandwidth cap, holds whichever block comes next.
    bool Sleep(int64_t ms) { return SleepUs(ms * 1000); }
    bool SleepUs(int64_t us) {
        return !WaitFor(us, [this] { return stopped_.load(); });
    }
    // Waits `ms`, or less when stopped or taken over; false when either came.
    bool Doze(int64_t ms) {
        return !WaitFor(ms * 1000, [this] { return wake_.woken(); });
    }

  private:
    void Wake() {
        wake_.Wake();
        Notify();
    }
    template <typename Flag>
    bool WaitFor(int64_t us, Flag flag) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::microseconds(us), flag);
    }
    void Notify() {
        std::lock_guard lock(mutex_);
        cv_.notify_all();
    }

    platform::Mutex mutex_;
    platform::CondVar cv_;
    std::atomic<bool> stopped_{false};
    platform::Waker wake_;
    std::atomic<bool> takenOver_{false};
    std::atomic<bool> retired_{false};
};

}  // namespace engine
