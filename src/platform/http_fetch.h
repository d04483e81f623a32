// One blocking HTTP GET that returns the body: WinINet on Windows, libcurl elsewhere.
#pragma once

#include <string>

#include "platform/waker.h"

namespace platform {

// One exchange in full, for callers that must tell a failed fetch from a page.
struct FetchResult {
    std::string body;   // exactly what HttpFetch returns
    int status = 0;     // of the last answer; 0 when none came
    int tunnelStatus = 0;  // an HTTP proxy's answer to CONNECT when it refused the tunnel; else 0
    std::string error;  // why the exchange failed, in English; empty when an answer came whole
};

// HttpFetch with the status and the reason of a failure. A woken `cancel` ends the exchange
// soon after (the terminal program's Ctrl+C). `proxy`: nullptr for the system's own proxy
// configuration (the window's page fetch), else the route the caller chose for the address,
// so that the page goes where its audio goes: "" for a direct connection, or a proxy as the
// engine takes it ("http://", "socks5://", "socks5h://", with an optional "user:password@").
FetchResult HttpGet(const std::string& address, const Waker* cancel = nullptr, const std::string* proxy = nullptr);

// Whether HttpGet reaches a SOCKS5 proxy itself: libcurl does; WinINet speaks SOCKS in
// version 4 only, so on Windows such a route is the engine's (engine/page_fetch.h).
bool HttpGetTakesSocks5();

// The body of the answer to a GET of the address, whatever its status; the bytes that
// arrived when reading breaks off; empty bytes on any failure before the body and for an
// empty address or one without a scheme. HTTP/1.0, no cache, redirects followed.
std::string HttpFetch(const std::string& address);

}  // namespace platform
