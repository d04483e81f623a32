// The run's exit status from its failed results: 1 for any failure, or the code of their
// kind when every one of them is of the same kind that has a code of its own.
#pragma once

#include <vector>

#include "job/job.h"

namespace cli {

constexpr int kExitFailed = 1;
constexpr int kExitChanged = 3;   // the file changed on the server during the download
constexpr int kExitChecksum = 4;  // the file did not match its checksum or its server's digest

// 0 when nothing failed.
int ExitStatusOf(const std::vector<job::FailureKind>& failures);

}  // namespace cli
