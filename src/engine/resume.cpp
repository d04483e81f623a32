/*
 * Turns the byte ranges already written into the half-open gaps still to fetch, merging them first
 * so that overlaps never produce duplicate or negative gaps.
 */
#include "engine/resume.h"

#include <algorithm>

namespace engine {

std::vector<ByteRange> MergeRanges(std::vector<ByteRange> ranges) {
    std::sort(ranges.begin(), ranges.end(), [](const ByteRange& a, const ByteRange& b) { return a.start < b.start; });
    std::vector<ByteRange> out;
    for (const ByteRange& r : ranges) {
        if (r.end <= r.start)
            continue;
        // A start equal to the previous end also joins, so {0,5} and {5,9} become {0,9}.
        if (!out.empty() && r.start <= out.back().end)
            out.back().end = std::max(out.back().end, r.end);
        else
            out.push_back(r);
    }
    return out;
}

std::vector<ByteRange> MissingRanges(int64_t length, const std::vector<ByteRange>& done) {
    std::vector<ByteRange> missing;
    int64_t at = 0;
    for (const ByteRange& r : MergeRanges(done)) {
        if (r.start >= length)
            break;
        if (r.start > at)
            missing.push_back({at, r.start});
        // Example: length 100, done {10,30},{20,50}: merged {10,50}, missing {0,10} and {50,100}.
        at = std::max(at, r.end);
    }
    if (at < length)
        missing.push_back({at, length});
    return missing;
}

}  // namespace engine
