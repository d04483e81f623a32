// What other threads tell a connection worker while it waits: the task has stopped, or
// another connection took over the rest of its block. Either ends its waits at once.
#pragma once

#include <atomic>

namespace engine {

class ConnectionSignal {
  public:
    void Stop() { wake_.store(true); }
    void TakeOver() {
        takenOver_.store(true);
        wake_.store(true);
    }
    // The flag the network waits watch.
    const std::atomic<bool>& wake() const { return wake_; }
    bool woken() const { return wake_.load(); }
    // Clears a take-over once the worker has seen it; false when it was not one (a stop).
    bool ClearTakeOver() {
        if (!takenOver_.exchange(false))
            return false;
        wake_.store(false);
        return true;
    }

  private:
    std::atomic<bool> wake_{false};
    std::atomic<bool> takenOver_{false};
};

}  // namespace engine
