// One HTTP exchange, on the caller's thread: the request built for an address, sent over a
// connection kept from an earlier answer or over a newly opened route, the answer head read,
// a proxy's answer about its credentials told apart from the server's, and redirects
// followed by the caller's rule. The page fetch and the block connections are its callers;
// each reads the body itself.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/failure.h"
#include "engine/proxy_address.h"
#include "engine/response_head.h"
#include "engine/route.h"
#include "engine/url.h"
#include "platform/tls_stream.h"

namespace engine {

// Which answers are redirects to follow, and how many of them in a row.
struct RedirectRule {
    std::vector<int> statuses;
    int maxHops = 0;  // redirects followed; the next one fails with kTooManyRedirects
    // A redirect without a Location: the answer itself (as a browser shows it), or kBadLocation.
    bool bareIsAnswer = false;

    bool Follows(int status) const;
};

// The bytes of a request, and whether they carry the proxy's credentials.
struct OutgoingRequest {
    std::string bytes;
    bool proxyCredentials = false;
};

// Builds the request for `url`; `absoluteForm` when its request line carries the whole address
// (an http address through an HTTP proxy). False when the address is too long to ask for.
using RequestBuilder = std::function<bool(const Url& url, bool absoluteForm, OutgoingRequest* out)>;

struct ExchangeSetup {
    const ProxyAddress* proxy = nullptr;  // nullptr: directly
    RouteTimeouts timeouts;
    RedirectRule redirects;
    const platform::Waker* stop = nullptr;  // ends every wait at once when woken
    // The head is read into buffer[0, readSize); the first body bytes are left there.
    char* buffer = nullptr;
    size_t readSize = 0;
    std::function<void(const Url& target)> onRedirect;  // told each redirect it follows
};

struct Exchanged {
    Failure failure = Failure::kNone;
    std::unique_ptr<platform::NetStream> stream;  // with a head, open for its body
    ResponseHead head;                            // of the last answer
    size_t bodyStart = 0, bodySize = 0;           // the first body bytes in the setup's buffer
    int proxyStatus = 0;  // after a proxy's refusal of the route: its HTTP status or SOCKS5 reply

    bool headCame() const { return head.state() == ResponseHead::State::kDone; }
    // The last answer's status, else the proxy's refusal code: what a failure report carries.
    int status() const { return headCame() ? head.status() : proxyStatus; }
};

// Asks for `url`. With `kept`, first on that connection: when it had been closed before any
// answer came, or the answer is a redirect, a new connection asks again.
Exchanged Exchange(const ExchangeSetup& setup,
                   Url url,
                   std::unique_ptr<platform::NetStream> kept,
                   const RequestBuilder& build);

}  // namespace engine
