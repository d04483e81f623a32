#include "engine/resume.h"

#include <algorithm>

namespace engine {

std::vector<ByteRange> MergeRanges(std::vector<ByteRange> ranges) {
    std::sort(ranges.begin(), ranges.end(), [](const ByteRange& a, const ByteRange& b) { return a.start < b.start; });
    std::vector<ByteRange> out;
    for (const ByteRange& r : ranges) {
        if (r.end <= r.start)
            continue;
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
        at = std::max(at, r.end);
    }
    if (at < length)
        missing.push_back({at, length});
    return missing;
}

std::string IfRangeValue(const Validators& v) {
    if (!v.etag.empty() && v.etag.compare(0, 2, "W/") != 0)
        return v.etag;
    return v.lastModified;
}

Failure CheckResumedAnswer(const ResponseHead& head, const ResumeFrom& resume, int64_t asked) {
    if (head.status() == 200)
        return Failure::kChanged;  // If-Range did not hold, or the server ignores ranges
    if (head.status() != 206 || !head.contentRangeValid() || head.rangeFirst() != asked)
        return Failure::kBadContentRange;
    if (head.rangeTotal() != resume.length)
        return Failure::kChanged;
    // A server that ignores If-Range still tells which version it sent.
    const Validators& was = resume.validators;
    if ((!was.etag.empty() && !head.etag().empty() && was.etag != head.etag()) ||
        (!was.lastModified.empty() && !head.lastModified().empty() && was.lastModified != head.lastModified()))
        return Failure::kChanged;
    return Failure::kNone;
}

}  // namespace engine
