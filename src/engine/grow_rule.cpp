#include "engine/grow_rule.h"

#include <algorithm>

namespace engine {

GrowStep NextGrowStep(const GrowInput& in, int64_t nowMs) {
    const int64_t elapsed = nowMs - in.sinceMs;
    if (in.running >= in.maximum || in.left <= 0)
        return {};
    const int64_t worth = std::max(kGrowWorthMs, kGrowSetupFactor * in.setupMs);
    // The most that may join: each gets at least a piece of the rest.
    const auto all = static_cast<int>(std::clamp<int64_t>(in.left / kMinGrowPiece - 1, 0, in.maximum - in.running));
    // At a glance, only once bytes have come: before the first one nothing is known.
    const bool plainlySlow =
        in.got > 0 &&
        ((in.recentMs >= kGrowGlanceMs && in.left * in.recentMs > in.recentGot * worth * kGrowPlainlySlow) ||
         in.stalledMs >= kGrowGlanceMs);
    if (plainlySlow)
        return {all, false, false};
    if (in.trialMs >= 0) {
        const int64_t span = nowMs - in.trialMs;
        if (span < std::max(kGrowTrialMs, kGrowSetupFactor * in.setupMs))
            return {};
        const bool stretch = in.trialPaceMs > 0;
        const int64_t beforeMs = stretch ? in.trialPaceMs : in.trialMs - in.sinceMs;
        const int64_t beforeGot = stretch ? in.trialPaceGot : in.trialGot;
        // Rates compared cross-multiplied: (got since) / span against beforeGot / beforeMs,
        // which `before` connections brought; the gain asked is 1 / (share * before).
        const int64_t before = std::max(in.running - 1, 1);
        const int64_t share = kGrowTrialGainShare * before;
        const bool paid = (in.got - in.trialGot) * beforeMs * share > beforeGot * span * (share + 1);
        if (!paid)
            return {0, false, true};
        return {std::min(all, 1), all > 0, false, true};
    }
    // The rest takes left * elapsed / got ms at this pace; compared cross-multiplied, so a
    // transfer that brought nothing yet counts as slow.
    const bool slow = elapsed >= kGrowJudgeMs && in.left * elapsed > in.got * worth;
    if (!slow || all == 0)
        return {};
    // Nothing yet after the judging time is a host that holds back too.
    if (in.got == 0)
        return {all, false, false};
    return {1, true, false};
}

void PaceWatch::Start(int64_t nowMs) {
    *this = PaceWatch();
    stretchMs_ = lastGotMs_ = nowMs;
}

void PaceWatch::Note(int64_t nowMs, int64_t got, GrowInput* in) {
    if (got != lastGot_) {
        lastGot_ = got;
        lastGotMs_ = nowMs;
    }
    in->stalledMs = nowMs - lastGotMs_;
    in->recentMs = in->recentGot = 0;
    if (nowMs - stretchMs_ < kGrowGlanceMs)
        return;
    const int64_t ms = nowMs - stretchMs_, gotIn = got - stretchGot_;
    // Rates compared cross-multiplied; the first whole stretch is the best so far.
    if (bestMs_ == 0 || gotIn * bestMs_ > bestGot_ * ms) {
        bestMs_ = ms;
        bestGot_ = gotIn;
    }
    in->recentMs = ms;
    in->recentGot = gotIn;
    stretchMs_ = nowMs;
    stretchGot_ = got;
}

}  // namespace engine
