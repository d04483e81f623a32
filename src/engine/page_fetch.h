// One GET of a play page over the engine's own route, for a proxy that the system's HTTP
// client cannot take (WinINet speaks SOCKS in version 4 only): the same request as the
// page fetch sends (HTTP/1.0, its user agent, "Accept: */*"), redirects followed, the body
// read to the end. Blocking; runs on the caller's thread.
#pragma once

#include <string>

#include "engine/failure.h"
#include "engine/proxy_address.h"
#include "platform/waker.h"

namespace engine {

struct PageAnswer {
    std::string body;                  // of the last answer, whatever its status
    int status = 0;                    // of the last answer; 0 when none came
    Failure failure = Failure::kNone;  // why no whole answer came
    int proxyStatus = 0;               // the proxy's status or SOCKS5 reply with its refusal
};

// `proxy` nullptr: directly. `cancel`, when woken, ends the exchange at once.
PageAnswer FetchPage(const std::string& address, const ProxyAddress* proxy, const platform::Waker* cancel);

}  // namespace engine
