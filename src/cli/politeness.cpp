/*
 * Fills the job settings from the politeness options: host budgets always, a rate limiter and host
 * pacing only for positive values, and the waits in milliseconds.
 */
#include "cli/politeness.h"

#include <chrono>
#include <memory>

#include "engine/host_budget.h"
#include "engine/rate_limit.h"
#include "job/host_pacing.h"

namespace cli {

void ApplyPoliteness(const Politeness& p, job::JobSettings* s) {
    s->budgets = std::make_shared<engine::HostBudgets>(p.maxPerHost);
    if (p.limitRate > 0)
        s->rateLimit = std::make_shared<engine::RateLimiter>(p.limitRate);
    if (p.waitMs > 0) {
        // The clock seeds the pacing's random waits.
        const auto seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        s->pacing = std::make_shared<job::HostPacing>(p.waitMs, p.randomWait, seed);
    }
    s->backoffBaseMs = 1000;
    s->maxWaitMs = p.maxWaitSeconds * 1000;
}

}  // namespace cli
