// Routines run on spare threads, which stay a while once their routine returns: a list of
// short files then does not make and reap a thread for each task and each connection.
// A group counts its routines, so its owner can wait for them as it would join a thread.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

class ThreadGroup {
  public:
    ThreadGroup() : state_(std::make_shared<State>()) {}
    ThreadGroup(const ThreadGroup&) = delete;
    ThreadGroup& operator=(const ThreadGroup&) = delete;

    // Runs `routine` on a spare thread, or on a new one; false when no thread could be made.
    bool Run(std::function<void()> routine);
    // Waits until every routine of the group has returned and let go of what it captured.
    void Wait();

  private:
    struct State {
        std::mutex mutex;
        std::condition_variable done;
        int running = 0;
    };
    // Shared with the routines, which may outlive the group.
    std::shared_ptr<State> state_;
};

}  // namespace platform
