// The run's shares that make qzln-get polite to its hosts, made from its options.
#pragma once

#include "cli/polite_options.h"
#include "job/job.h"

namespace cli {

// The host budgets, the bandwidth cap, the pause between files of a host and the waits.
void ApplyPoliteness(const Politeness& p, job::JobSettings* settings);

}  // namespace cli
