// The page fetch on the route chosen for its address: the system's HTTP client where it can
// take that route, else the engine's own (a SOCKS5 proxy on Windows), so that a page and its
// audio always go the same way.
#pragma once

#include <atomic>
#include <string>

#include "platform/http_fetch.h"

namespace job {

// `proxy`: "" for a direct connection, else the proxy address chosen for `page`.
platform::FetchResult FetchPageOnRoute(const std::string& page,
                                       const std::string& proxy,
                                       const std::atomic<bool>* cancel);

}  // namespace job
