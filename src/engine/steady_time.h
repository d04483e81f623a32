// The engine's clock for pauses, paces and budgets: steady, so a change of the wall clock
// never stretches or cuts a wait.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace engine {

// Microseconds on a clock of the caller's; null for the steady clock.
using ClockSource = int64_t (*)();

// A test sets its own clock here for as long as it runs one task, so that what the engine
// decides from times (growth, takeovers, budgets) follows the time the test gives it and
// not the pace of a loaded machine.
inline std::atomic<ClockSource>& ClockOverride() {
    static std::atomic<ClockSource> source{nullptr};
    return source;
}
inline void SetClockSource(ClockSource source) {
    ClockOverride().store(source, std::memory_order_release);
}

inline int64_t SteadyUs() {
    if (const ClockSource source = ClockOverride().load(std::memory_order_acquire))
        return source();
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline int64_t SteadyMs() {
    return SteadyUs() / 1000;
}

}  // namespace engine
