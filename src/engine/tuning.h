// Knobs of the engine that the window never changes; tests shorten the retry pause with them,
// and qzln-get sets its own retries.
#pragma once

namespace engine {

struct EngineTuning {
    int retryPauseMs = 5000;  // before each retry of a failed connection, in 10 ms steps
    // Failures in a row that brought no bytes, per connection, then it gives up with event 9;
    // a failure after bytes arrived does not count.
    int maxRetries = 999;
    // False: an attempt that failed after bringing bytes is retried at once, without the pause.
    bool pauseAfterProgress = true;
};

// Applies to tasks added afterwards; safe from any thread.
void SetEngineTuning(const EngineTuning& tuning);
EngineTuning GetEngineTuning();

}  // namespace engine
