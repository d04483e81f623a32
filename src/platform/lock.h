// The lock and condition variable of the engine's busy paths. On Windows the C++ library's
// own are built on kernel events, and under Wine every wait on a contended one is a round
// trip to the Wine server: the window's engine, five connections writing one file, paid a
// fifth more server calls for them than for its reads. Windows' slim locks wait in the
// process (a futex under Wine). Natively these are the standard ones.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace platform {

class Mutex {
  public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    void lock();
    void unlock();
    bool try_lock();

  private:
    friend class CondVar;
    alignas(std::max_align_t) unsigned char raw_[64];
};

class CondVar {
  public:
    CondVar();
    ~CondVar();
    CondVar(const CondVar&) = delete;
    CondVar& operator=(const CondVar&) = delete;
    void notify_one();
    void notify_all();
    void wait(std::unique_lock<Mutex>& lock);
    template <typename Predicate>
    void wait(std::unique_lock<Mutex>& lock, Predicate ready) {
        while (!ready())
            wait(lock);
    }
    // Waits at most `timeout` for `ready`; its value at the end.
    template <typename Rep, typename Period, typename Predicate>
    bool wait_for(std::unique_lock<Mutex>& lock, std::chrono::duration<Rep, Period> timeout, Predicate ready) {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::ceil<Clock::duration>(timeout);
        while (!ready()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return ready();
            WaitMs(lock, static_cast<int64_t>(left));
        }
        return true;
    }

  private:
    void WaitMs(std::unique_lock<Mutex>& lock, int64_t ms);
    alignas(std::max_align_t) unsigned char raw_[64];
};

}  // namespace platform
