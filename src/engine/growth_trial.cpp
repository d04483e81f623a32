#include "engine/growth_trial.h"

#include <algorithm>

namespace engine {

void GrowthTrial::Begin(int64_t startMs, int64_t nowMs, bool open) {
    *this = GrowthTrial();
    startMs_ = startMs;
    sinceMs_ = nowMs;
    setupMs_ = nowMs - startMs;
    pace_.Start(nowMs);
    phase_ = open ? Phase::kOpen : Phase::kNone;
}

GrowthTrial::Step GrowthTrial::Next(int running, int maximum, int64_t got, int64_t left, bool capped, int64_t nowMs) {
    if (!Growing())
        return {};
    GrowInput in;
    in.running = running;
    in.maximum = maximum;
    in.sinceMs = sinceMs_;
    in.setupMs = setupMs_;
    in.got = got;
    in.left = left;
    pace_.Note(nowMs, got, &in);
    if (capped)
        in.stalledMs = in.recentMs = in.recentGot = 0;
    in.trialMs = trialMs_;
    in.trialGot = trialGot_;
    in.trialPaceMs = trialPaceMs_;
    in.trialPaceGot = trialPaceGot_;
    const GrowStep step = NextGrowStep(in, nowMs);
    Step out;
    if (step.done) {
        // It did not pay: its part goes back to the first connection, which carries on
        // alone as it would have.
        phase_ = Phase::kRetired;
        out.retire = trialConn_;
    }
    if (step.paid)
        phase_ = Phase::kPaid;
    if (step.add <= 0)
        return out;
    // A trial leaves the task free to grow on once it has paid; those taken at once end it.
    phase_ = step.trial ? Phase::kOnTrial : Phase::kNone;
    trialMs_ = step.trial ? nowMs : -1;
    trialGot_ = got;
    trialPaceMs_ = pace_.bestMs();
    trialPaceGot_ = pace_.bestGot();
    out.add = step.add;
    out.trial = step.trial;
    return out;
}

int64_t GrowthTrial::NextLookMs(int64_t nowMs) const {
    if (!Growing())
        return -1;
    int64_t next = -1;
    auto consider = [&](int64_t at) {
        if (at > nowMs && (next < 0 || at < next))
            next = at;
    };
    consider(pace_.stallEndsMs());
    consider(pace_.stretchEndsMs());
    consider(sinceMs_ + kGrowJudgeMs);
    if (trialMs_ >= 0)
        consider(trialMs_ + std::max(kGrowTrialMs, kGrowSetupFactor * setupMs_));
    return next;
}

}  // namespace engine
