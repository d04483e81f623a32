#include "engine/retry_decision.h"

#include <algorithm>

namespace engine {

RetryDecision DecideRetry(const Attempted& a, const RetryRules& rules, Backoff& backoff) {
    RetryDecision d;
    const bool temporary =
        a.failure == Failure::kHttpStatus &&
        (rules.serverErrors == ServerErrors::kWaitOut ? IsTemporaryStatus(a.status) : IsRefusalStatus(a.status));
    if (temporary && IsRefusalStatus(a.status) && a.hasBlock && a.taskReceiving) {
        d.action = RetryDecision::Action::kLeave;
        return d;
    }
    if (!temporary && !ShouldRetry(a.failure, rules.unknownHost))
        return d;
    // The host answers others: this one waits its turn and is not failed for it.
    const bool turned = temporary ? IsRefusalStatus(a.status) : a.failure == Failure::kConnect;
    d.counts = !a.progressed && !(turned && a.hostServing);
    // After progress the count starts again, so only a limit of 0 ends it there.
    if ((d.counts || a.progressed) && a.failuresInRow >= rules.maxRetries)
        return d;
    d.action = RetryDecision::Action::kRetry;
    if (!temporary) {
        d.waitMs = a.progressed && !rules.pauseAfterProgress ? 0 : rules.pauseMs;
        if (rules.backoffBaseMs > 0)
            d.waitMs = std::min<int64_t>(d.waitMs, rules.maxWaitMs);
        return d;
    }
    const std::optional<int64_t> told =
        a.retryAfter ? RetryAfterMs(*a.retryAfter, a.nowUnixMs, rules.maxWaitMs) : std::nullopt;
    if (rules.backoffBaseMs <= 0)
        d.waitMs = std::max<int64_t>(rules.pauseMs, told.value_or(0));
    else
        d.waitMs = told ? *told : backoff.NextMs(a.failuresInRow, rules.backoffBaseMs, rules.maxWaitMs);
    return d;
}

}  // namespace engine
