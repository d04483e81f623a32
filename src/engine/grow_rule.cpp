#include "engine/grow_rule.h"

#include <algorithm>

namespace engine {

int ConnectionsToAdd(const GrowInput& in, int64_t nowMs) {
    const int64_t elapsed = nowMs - in.sinceMs;
    if (in.running >= in.maximum || in.left <= 0)
        return 0;
    const int64_t worth = std::max(kGrowWorthMs, kGrowSetupFactor * in.setupMs);
    // The rest takes left * elapsed / got ms at this pace; compared cross-multiplied, so a
    // transfer that brought nothing yet counts as slow.
    const bool slow = elapsed >= kGrowJudgeMs && in.left * elapsed > in.got * worth;
    // At a glance, only once bytes have come: before the first one nothing is known.
    const bool plainlySlow = in.got > 0 && ((in.recentMs >= kGrowGlanceMs &&
                                              in.left * in.recentMs > in.recentGot * worth * kGrowPlainlySlow) ||
                                             in.stalledMs >= kGrowGlanceMs);
    if (!slow && !plainlySlow)
        return 0;
    const int64_t pieces = in.left / kMinGrowPiece;
    return static_cast<int>(std::clamp<int64_t>(pieces - 1, 0, in.maximum - in.running));
}

}  // namespace engine
