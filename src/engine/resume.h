// Continuing a file that an earlier run began: which bytes are still missing (the version
// its answers must belong to is file_version.h's). Pure logic.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/task_options.h"

namespace engine {

// The ranges in file order, overlapping and touching ones joined, empty ones dropped.
std::vector<ByteRange> MergeRanges(std::vector<ByteRange> ranges);

// The parts of [0, length) that `done` does not cover, in file order.
std::vector<ByteRange> MissingRanges(int64_t length, const std::vector<ByteRange>& done);

}  // namespace engine
