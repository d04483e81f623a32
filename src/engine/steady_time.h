// The engine's clock for pauses, paces and budgets: steady, so a change of the wall clock
// never stretches or cuts a wait.
#pragma once

#include <chrono>
#include <cstdint>

namespace engine {

inline int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline int64_t SteadyUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace engine
