#include "engine/grow_rule.h"

#include <algorithm>

namespace engine {

int ConnectionsToAdd(const GrowInput& in, int64_t nowMs) {
    const int64_t elapsed = nowMs - in.sinceMs;
    if (in.running >= in.maximum || elapsed < kGrowGlanceMs || in.left <= 0)
        return 0;
    int64_t worth = std::max(kGrowWorthMs, kGrowSetupFactor * in.setupMs);
    if (elapsed < kGrowJudgeMs) {
        if (in.got <= 0)
            return 0;  // no pace shown yet
        worth *= kGrowPlainlySlow;
    }
    // The rest takes left * elapsed / got ms at this pace; compared cross-multiplied, so a
    // transfer that brought nothing yet counts as slow.
    if (in.left * elapsed <= in.got * worth)
        return 0;
    const int64_t pieces = in.left / kMinGrowPiece;
    return static_cast<int>(std::clamp<int64_t>(pieces - 1, 0, in.maximum - in.running));
}

}  // namespace engine
