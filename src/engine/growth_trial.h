// The growth of a task that began on fewer connections than it may use (grow_rule.h), as
// one explicit state: whether it may grow, the connection on trial and what it is judged
// against, and how it ended. Plain logic over a clock passed in; the task holds it under
// its block lock.
#pragma once

#include <cstdint>

#include "engine/grow_rule.h"

namespace engine {

class GrowthTrial {
  public:
    enum class Phase {
        kNone,     // the task does not grow: it planned all it may use, or took them at once
        kOpen,     // it may grow; no connection is on trial
        kOnTrial,  // one joined and is judged against the pace before it
        kPaid,     // the trial paid; the next joins on trial as soon as there is room
        kRetired,  // the trial did not pay: the one on trial leaves, the task grows no more
    };
    // What to do now.
    struct Step {
        int add = 0;         // connections to add
        bool trial = false;  // the one added is on trial
        int retire = 0;      // the connection on trial that did not pay (0: none)
    };

    // The length became known at `nowMs`; the task began at `startMs`; `open` when it may grow.
    void Begin(int64_t startMs, int64_t nowMs, bool open);
    Phase phase() const { return phase_; }
    bool Growing() const { return phase_ == Phase::kOpen || phase_ == Phase::kOnTrial || phase_ == Phase::kPaid; }
    // The task's bytes by now; `capped`: under the run's bandwidth cap, where a pause or a
    // slow stretch says nothing of the host, so only the half-second rule judges.
    Step Next(int running, int maximum, int64_t got, int64_t left, bool capped, int64_t nowMs);
    // The connection that Next put on trial.
    void OnTrial(int conn) { trialConn_ = conn; }
    // The next moment at which the rule may decide otherwise with no byte more: a stall
    // long enough, the judging time, the end of a trial or of a stretch; -1 for none.
    int64_t NextLookMs(int64_t nowMs) const;

  private:
    Phase phase_ = Phase::kNone;
    int64_t startMs_ = 0, sinceMs_ = 0;  // when the task began, and when its bytes began to flow
    PaceWatch pace_;                     // the stretches that the rule judges
    int64_t setupMs_ = 0;
    int64_t trialMs_ = -1, trialGot_ = 0;         // when the one on trial joined, and the bytes by then
    int64_t trialPaceMs_ = 0, trialPaceGot_ = 0;  // the fastest stretch before it
    int trialConn_ = 0;
};

}  // namespace engine
