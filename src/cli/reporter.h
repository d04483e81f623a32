// What the user sees: the live lines on a terminal, or a line when a download starts and
// one when it ends; the failures always; with --json one object per address on standard
// output. Called from the job threads (Start, Finish) and the display thread (Tick); one
// lock keeps their lines whole.
#pragma once

#include <chrono>
#include <mutex>
#include <vector>

#include "cli/summary.h"
#include "job/job.h"

namespace cli {

class Reporter {
  public:
    Reporter(bool quiet, bool json, int slots);
    void Start(const job::JobResult& soFar);
    void Finish(const job::JobResult& result);
    // Redraws the live lines of the running jobs (on a terminal only).
    void Tick(const std::vector<job::JobProgress>& jobs);
    // Clears the live lines for good.
    void Close();
    // The run summary of a list, after `seconds` (with -q only when something failed).
    void Summarize(double seconds);
    bool live() const { return live_; }

  private:
    struct Rate {
        std::chrono::steady_clock::time_point since, sampled;
        int64_t done = 0;
        double perSecond = 0;
    };
    void ClearLive();
    double Speed(size_t slot, const job::JobProgress& job);

    std::mutex mutex_;
    const bool quiet_, json_, live_;
    int drawn_ = 0;  // live lines on the screen below the last end line
    std::vector<Rate> rates_;
    RunTally tally_;
};

}  // namespace cli
