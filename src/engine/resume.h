// Continuing a file that an earlier run began: which bytes are still missing, the If-Range
// value, and whether an answer belongs to the same version of the file. Pure logic.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/failure.h"
#include "engine/response_head.h"
#include "engine/task_options.h"

namespace engine {

// The ranges in file order, overlapping and touching ones joined, empty ones dropped.
std::vector<ByteRange> MergeRanges(std::vector<ByteRange> ranges);

// The parts of [0, length) that `done` does not cover, in file order.
std::vector<ByteRange> MissingRanges(int64_t length, const std::vector<ByteRange>& done);

// The validator to send with If-Range: a strong ETag, else Last-Modified, else none. A weak
// ETag may not be used there (RFC 9110 section 13.1.5).
std::string IfRangeValue(const Validators& v);

// An answer to a ranged request of a resumed task: kNone for the asked bytes of the same
// file; kChanged when the server's file is another one (a 200 to If-Range, another length
// or validator); kBadContentRange for bytes other than those asked for.
Failure CheckResumedAnswer(const ResponseHead& head, const ResumeFrom& resume, int64_t asked);

}  // namespace engine
