// A file that changes on the server while a client fetches it: the first answers give
// version A, every later one version B (same length, other bytes, other validators). Also a
// file whose bytes never change but whose tag does, on every answer, as some mirrors and
// tokenised addresses do; and the ways servers treat If-Range.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "support/http_test_server.h"

namespace testsupport {

struct VersionedFileOptions {
    enum class Validators {
        kStrongTag,         // a strong ETag and a Last-Modified, with a Date a day later
        kLastModifiedOnly,  // no ETag
        kNone,              // neither: nothing tells the versions apart but their bytes
    };
    enum class IfRange {
        kHonoured,   // a range with an If-Range that names another version: 200 and the whole file
        kIgnored,    // If-Range is not looked at; the range is always served
        kDatesOnly,  // a tag in If-Range drops the range (200, whole file); a date is honoured
    };
    Validators validators = Validators::kStrongTag;
    IfRange ifRange = IfRange::kHonoured;
    int answersOfA = 1;              // answers of version A before the file becomes B
    bool newTagEveryAnswer = false;  // the bytes stay A; the tag is new on every answer
    int bytesPerSecond = 0;          // per answer; 0: as fast as it goes
    // An answer to a request without Range (a download's first) stops after its first 64 KiB
    // until this many answers have begun, itself included, or `holdMs` passed: block
    // requests then meet it however fast or loaded the machine is.
    int holdFirstUntil = 0;
    int holdMs = 20000;
    // In place of the count: the first answer holds until this says so (or `holdMs` passed).
    std::function<bool()> release = nullptr;
};

// `a` and `b` must be of one length. `answers` (optional) counts the answers given.
Handler ServeVersions(std::shared_ptr<const std::string> a,
                      std::shared_ptr<const std::string> b,
                      VersionedFileOptions options,
                      std::shared_ptr<std::atomic<int>> answers = nullptr);

}  // namespace testsupport
