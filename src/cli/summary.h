// The run summary on standard error at the end of a list: the files complete, skipped and
// failed, the bytes received, the time, the mean speed, and each failed address with why.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "job/job.h"

namespace cli {

class RunTally {
  public:
    void Add(const job::JobResult& result);
    bool anyFailed() const { return failed_ > 0; }
    // The summary after `seconds` of running, in the user's language.
    std::string Text(double seconds) const;

  private:
    int complete_ = 0, skipped_ = 0, failed_ = 0;
    int64_t bytes_ = 0;  // received in this run, for the complete files
    std::vector<std::pair<std::string, std::string>> failures_;  // address, reason
};

}  // namespace cli
