/*
 * Counts finished jobs by outcome, with the bytes this run brought for complete ones and each
 * failure's address and reason in finishing order, and renders them as the summary text with the
 * mean speed.
 */
#include "cli/summary.h"

#include "cli/format.h"
#include "cli/messages.h"

namespace cli {

void RunTally::Add(const job::JobResult& r) {
    switch (r.outcome) {
        case job::Outcome::kComplete:
            ++complete_;
            // What an earlier run had brought is not this run's work.
            bytes_ += std::max<int64_t>(0, r.bytes - r.resumedBytes);
            break;
        case job::Outcome::kSkipped:
            ++skipped_;
            break;
        case job::Outcome::kFailed:
            ++failed_;
            failures_.emplace_back(r.address, r.reason);
            break;
    }
}

std::string RunTally::Text(double seconds) const {
    // Zero seconds gives a speed of zero rather than a division by zero.
    const double speed = seconds > 0 ? static_cast<double>(bytes_) / seconds : 0;
    std::string out = cli::Text(Msg::kSummary, {std::to_string(complete_), std::to_string(skipped_),
                                                std::to_string(failed_), FormatBytes(bytes_), FormatDuration(seconds),
                                                FormatBytes(static_cast<int64_t>(speed))});
    if (!failures_.empty())
        out += cli::Text(Msg::kSummaryFailed);
    for (const auto& [address, reason] : failures_)
        out += cli::Text(Msg::kSummaryFailedLine, {address, Reason(reason)});
    return out;
}

}  // namespace cli
