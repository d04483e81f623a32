// One version of the server's file, as a client can tell it apart from another, and whether
// an answer belongs to it. Chromium and Firefox pin a ranged request the same way: a strong
// entity tag, else a Last-Modified date that may be taken as strong, and the length. Pure logic.
#pragma once

#include <cstdint>
#include <string>

#include "engine/response_head.h"
#include "engine/task_options.h"

namespace engine {

struct FileVersion {
    std::string etag;          // a strong entity tag; empty when the server gave none
    std::string lastModified;  // without a strong tag: a date that may be taken as strong, else empty
    int64_t length = -1;       // of the whole file; -1 when unknown
    // Whether answers can be told apart by more than their length.
    bool Pinned() const { return !etag.empty() || !lastModified.empty(); }
    // The If-Range value that names this version (RFC 9110 section 13.1.5); empty for none.
    const std::string& IfRange() const { return etag.empty() ? lastModified : etag; }
    bool operator==(const FileVersion& o) const {
        return etag == o.etag && lastModified == o.lastModified && length == o.length;
    }
};

// The version a first answer names. A weak tag (W/) is no validator for ranges; a
// Last-Modified counts only when the answer's Date is at least a second later (RFC 9110
// section 8.8.2.2): a file changed within the second of its date would keep it.
FileVersion VersionOf(const ResponseHead& head, int64_t length, int64_t nowUnix);

// The version an earlier run recorded: its strong tag, else its date, as it sent them in If-Range.
FileVersion VersionOf(const Validators& recorded, int64_t length);

// Whether an answer after the first is of another version: another total length (in
// Content-Range, or the length of a whole answer), or a validator that differs or is missing.
bool Changed(const FileVersion& pinned, const ResponseHead& head);

}  // namespace engine
