/*
 * Builds the version that ranged requests are pinned to, either from a first answer or from an
 * earlier run's validators. Changed then judges each later answer against it: another total
 * length, or a pinned validator that differs or is gone, means another version.
 */
#include "engine/file_version.h"

#include "engine/http_date.h"

namespace engine {
namespace {

bool Strong(const std::string& etag) {
    return !etag.empty() && etag.compare(0, 2, "W/") != 0;
}

}  // namespace

FileVersion VersionOf(const ResponseHead& head, int64_t length, int64_t nowUnix) {
    FileVersion v;
    v.length = length;
    if (Strong(head.etag())) {
        v.etag = head.etag();
        return v;
    }
    const auto modified = ParseHttpDate(head.lastModified(), nowUnix);
    const auto date = ParseHttpDate(head.date(), nowUnix);
    // Both dates must parse. For example, a Last-Modified at second 100 with a Date of 101 is
    // kept; with a Date of 100 it is dropped.
    if (modified && date && *date >= *modified + 1)
        v.lastModified = head.lastModified();
    return v;
}

FileVersion VersionOf(const Validators& recorded, int64_t length) {
    FileVersion v;
    v.length = length;
    if (Strong(recorded.etag))
        v.etag = recorded.etag;
    else
        v.lastModified = recorded.lastModified;
    return v;
}

bool Changed(const FileVersion& pinned, const ResponseHead& head) {
    // Lengths are compared only when the pinned length is known; a Content-Range total of -1 says
    // nothing.
    if (pinned.length >= 0) {
        if (head.status() == 206 && head.contentRangeValid() && head.rangeTotal() != -1 &&
            head.rangeTotal() != pinned.length)
            return true;
        if (head.status() == 200 && head.lengthState() == ResponseHead::Length::kValid &&
            head.length() != pinned.length)
            return true;
    }
    // A strong tag is compared byte for byte (RFC 9110 section 8.8.3.2); one that is gone says
    // nothing good either.
    if (!pinned.etag.empty())
        return head.etag() != pinned.etag;
    if (!pinned.lastModified.empty())
        return head.lastModified() != pinned.lastModified;
    // With nothing pinned and no length conflict, the answer counts as the same version.
    return false;
}

}  // namespace engine
