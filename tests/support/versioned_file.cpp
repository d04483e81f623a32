/*
 * Serves one of two bodies, chosen by the order in which answers start, with validators, Range and
 * If-Range handled as the options say. This lets a test change a file between a first request and
 * its resumption. A full download can be held after its first 64 KiB until later requests have
 * started or a release callback agrees.
 */
#include "support/versioned_file.h"

#include <algorithm>
#include <cstdlib>

namespace testsupport {
namespace {

const char* const kModified[] = {"Mon, 01 Jan 2024 10:00:00 GMT", "Tue, 02 Jan 2024 10:00:00 GMT"};
const char kDate[] = "Wed, 03 Jan 2024 10:00:00 GMT";

}  // namespace

Handler ServeVersions(std::shared_ptr<const std::string> a,
                      std::shared_ptr<const std::string> b,
                      VersionedFileOptions o,
                      std::shared_ptr<std::atomic<int>> answers) {
    if (!answers)
        answers = std::make_shared<std::atomic<int>>(0);
    return [a, b, o, answers](const Request& req, Connection& c) {
        const int n = answers->fetch_add(1);
        // n numbers answers from 0: with answersOfA 2, answers 0 and 1 get a and answer 2 gets b.
        const int version = o.newTagEveryAnswer || n < o.answersOfA ? 0 : 1;
        const std::string& data = version == 0 ? *a : *b;
        std::string etag;
        if (o.validators == VersionedFileOptions::Validators::kStrongTag)
            etag = o.newTagEveryAnswer ? "\"a-" + std::to_string(n) + "\"" : version == 0 ? "\"a\"" : "\"b\"";
        const std::string modified =
            o.validators == VersionedFileOptions::Validators::kNone ? "" : kModified[o.newTagEveryAnswer ? 0 : version];

        size_t from = 0, to = data.size();
        bool ranged = false;
        if (auto range = req.Header("Range"); range && range->rfind("bytes=", 0) == 0) {
            const std::string asked = range->substr(6);
            const size_t dash = asked.find('-');
            from = std::strtoull(asked.substr(0, dash).c_str(), nullptr, 10);
            // "bytes=100-199" gives from 100 and to 200; with "bytes=100-" to stays at the end of
            // the body.
            if (dash + 1 < asked.size())
                to = std::min<size_t>(data.size(), std::strtoull(asked.c_str() + dash + 1, nullptr, 10) + 1);
            ranged = true;
        }
        if (auto ifRange = req.Header("If-Range"); ifRange && ranged) {
            const bool isTag = !ifRange->empty() && ((*ifRange)[0] == '"' || ifRange->rfind("W/", 0) == 0);
            switch (o.ifRange) {
                case VersionedFileOptions::IfRange::kHonoured:
                    // A tag is compared with this answer's ETag and anything else with its
                    // Last-Modified. A mismatch, or a missing validator of that kind, sends the
                    // whole body with 200.
                    ranged = isTag ? *ifRange == etag : *ifRange == modified;
                    break;
                case VersionedFileOptions::IfRange::kIgnored:
                    break;
                case VersionedFileOptions::IfRange::kDatesOnly:
                    ranged = !isTag && *ifRange == modified;
                    break;
            }
            if (!ranged) {
                from = 0;
                to = data.size();
            }
        }
        std::string head = ranged ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
        if (ranged)
            head += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(to - 1) + "/" +
                    std::to_string(data.size()) + "\r\n";
        head += "Content-Length: " + std::to_string(to - from) + "\r\n";
        head += std::string("Date: ") + kDate + "\r\n";
        if (!etag.empty())
            head += "ETag: " + etag + "\r\n";
        if (!modified.empty())
            head += "Last-Modified: " + modified + "\r\n";
        head += "Accept-Ranges: bytes\r\nConnection: close\r\n\r\n";
        if (!c.Send(head))
            return;
        std::string_view body = std::string_view(data).substr(from, to - from);
        // Only a request without a Range header is held, even one whose range If-Range dropped.
        if (!req.Header("Range") && (o.holdFirstUntil > 0 || o.release)) {
            const size_t first = std::min<size_t>(body.size(), 64 * 1024);
            if (!c.Send(body.substr(0, first)))
                return;
            body.remove_prefix(first);
            // Without release, the hold ends once the counter reaches n + holdFirstUntil. For n 0
            // and holdFirstUntil 2, that is when one more request has started. The wait is capped
            // by holdMs and ends when the server stops.
            auto held = [&] { return o.release ? !o.release() : answers->load() < n + o.holdFirstUntil; };
            for (int waited = 0; held() && waited < o.holdMs && !c.Stopping(); waited += 5)
                c.SleepMs(5);
        }
        c.SendPaced(body, o.bytesPerSecond);
    };
}

}  // namespace testsupport
