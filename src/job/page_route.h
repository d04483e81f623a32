// The page fetch on the route chosen for its address: the system's HTTP client where it can
// take that route, else the engine's own (a SOCKS5 proxy on Windows), so that a page and its
// audio always go the same way. Either way the answer comes back in the engine's vocabulary.
#pragma once

#include <string>

#include "engine/failure.h"
#include "job/proxy_choice.h"
#include "platform/waker.h"

namespace job {

struct PageFetched {
    std::string body;                                  // of the last answer, whatever its status
    int status = 0;                                    // of the last answer; 0 when none came
    engine::Failure failure = engine::Failure::kNone;  // why no whole answer came
    int code = 0;                                      // with a proxy's refusal: its HTTP status or SOCKS5 reply
    std::string clientError;  // the system client's own words for a failure it names no kind of
};

// `proxy`: nullptr for a direct connection, else the proxy chosen for `page`.
PageFetched FetchPageOnRoute(const std::string& page, const ChosenProxy* proxy, const platform::Waker* cancel);

}  // namespace job
