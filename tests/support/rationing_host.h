// A host that rations its clients, on top of the local test server: at most N requests in
// progress at once as nginx's limit_conn counts them (the rest answered 503 with a
// Retry-After), and scripted busy answers (503, 429, ... with a Retry-After in seconds, as
// a date, malformed or huge) before a file is served. Every request is logged with the time
// it arrived and the status it got, so a test can check that none came too soon.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/http_test_server.h"

namespace testsupport {

class RationingHost {
  public:
    struct Answer {
        int status;
        std::string retryAfter;  // empty: no Retry-After line
    };
    struct Entry {
        std::chrono::steady_clock::time_point at;
        std::chrono::system_clock::time_point wallAt;
        std::string target;
        std::string range;  // the Range header, empty for none
        int status;         // as answered
    };

    explicit RationingHost(HttpTestServer& server) : server_(server), state_(std::make_shared<State>()) {}

    // At most `limit` requests in progress (0: no limit); the others get 503 with this Retry-After.
    void Limit(int limit, std::string retryAfter = "1");
    // Serves the file at `target` (as ServeFile does), after the scripted answers, each for one request.
    void Serve(const std::string& target,
               std::shared_ptr<const std::string> content,
               FileOptions options = {},
               std::vector<Answer> busyFirst = {});

    std::vector<Entry> Log() const;
    std::vector<Entry> LogFor(const std::string& target) const;
    int PeakInProgress() const;  // the most requests in progress at once that were served
    int Refused() const;         // answers 503 for the limit

  private:
    struct State {
        mutable std::mutex mutex;
        int limit = 0;
        std::string limitRetryAfter = "1";
        // The connections with an answer being sent. One whose client has gone counts no
        // longer, as with nginx, even while its sender has not noticed yet.
        std::vector<const Connection*> serving;
        int InProgress();
        int peak = 0;
        int refused = 0;
        std::map<std::string, std::vector<Answer>> busy;
        std::vector<Entry> log;
    };
    HttpTestServer& server_;
    std::shared_ptr<State> state_;
};

}  // namespace testsupport
