/*
 * Runs routines on one process-wide pool of detached threads that stay for kSpareFor after their
 * last routine, and counts each ThreadGroup's routines so that Wait can block until they are done.
 * ThreadGroup::Run raises the group's count and hands the pool a wrapper that lowers it once the
 * routine and its captures are gone. Every group shares the pool's single queue and mutex. A
 * routine goes to an idle thread when the queue holds no more items than threads are waiting, and
 * otherwise a new thread is made for it.
 */
#include "platform/thread_group.h"

#include <chrono>
#include <deque>
#include <system_error>
#include <thread>
#include <utility>

namespace platform {
namespace {

// How long a thread waits for another routine before it ends.
constexpr auto kSpareFor = std::chrono::seconds(2);

class SpareThreads {
  public:
    bool Run(std::function<void()> routine) {
        std::unique_lock lock(mutex_);
        queue_.push_back(std::move(routine));
        // Each idle thread takes one queued routine. With 2 idle threads and 2 queued routines a
        // notify is enough; a third routine needs a thread of its own.
        if (queue_.size() <= static_cast<size_t>(idle_)) {
            lock.unlock();
            wake_.notify_one();
            return true;
        }
        try {
            // The lock is still held here, so the new thread's Loop blocks on mutex_ until Run
            // returns, and a failed start can pop the routine just pushed before any thread takes
            // it.
            std::thread([this] { Loop(); }).detach();
        } catch (const std::system_error&) {
            queue_.pop_back();
            return false;
        }
        return true;
    }

  private:
    void Loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (queue_.empty()) {
                ++idle_;
                // The predicate covers spurious wakeups and a routine queued before this thread
                // began waiting; false means two seconds passed with nothing queued.
                const bool woken = wake_.wait_for(lock, kSpareFor, [&] { return !queue_.empty(); });
                --idle_;
                if (!woken)
                    return;
            }
            std::function<void()> routine = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            routine();
            routine = nullptr;  // what it captured goes before the thread waits again
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    int idle_ = 0;  // threads waiting for a routine
};

// Never destroyed: spare threads may still wait on it while the program exits.
SpareThreads& Spares() {
    static auto* spares = new SpareThreads;
    return *spares;
}

}  // namespace

bool ThreadGroup::Run(std::function<void()> routine) {
    {
        std::lock_guard lock(state_->mutex);
        ++state_->running;
    }
    // The wrapper holds state_ by shared_ptr, so it stays valid even after the group is gone; it
    // drops the routine before lowering the count, so Wait returns only after the captures are
    // released.
    const bool started = Spares().Run([state = state_, routine = std::move(routine)]() mutable {
        routine();
        routine = nullptr;
        std::lock_guard lock(state->mutex);
        if (--state->running == 0)
            state->done.notify_all();
    });
    // No thread took the wrapper, so the count raised above is undone here.
    if (!started) {
        std::lock_guard lock(state_->mutex);
        --state_->running;
    }
    return started;
}

void ThreadGroup::Wait() {
    std::unique_lock lock(state_->mutex);
    state_->done.wait(lock, [&] { return state_->running == 0; });
}

}  // namespace platform
