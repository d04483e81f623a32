/*
 * Runs one HTTP request up to its answer head. Exchange first tries a connection kept from an
 * earlier answer. If that connection failed before any byte came back, or answered with a
 * redirect, Exchange drops it and loops over new routes. Each pass of the loop opens a connection,
 * sends the request and reads the head into the caller's buffer. It then either returns the answer
 * with its open stream or resolves the Location and asks again.
 */
#include "engine/exchange.h"

#include <algorithm>

#include "engine/net_failure.h"

namespace engine {
namespace {

// Sends the request and reads the answer head. *nothingCame when it failed before the first
// byte of an answer: on a kept connection the server had closed it meanwhile.
Failure SendAndReadHead(platform::NetStream& stream,
                        const std::string& request,
                        const ExchangeSetup& setup,
                        Exchanged* x,
                        bool* nothingCame) {
    const platform::Waker& stop = *setup.stop;
    *nothingCame = false;
    Failure f = FromNet(stream.SendAll(request.data(), request.size(), setup.timeouts.send, stop), Failure::kSend);
    if (f != Failure::kNone) {
        *nothingCame = f == Failure::kSend || f == Failure::kClosedEarly;
        return f;
    }
    x->head = ResponseHead();
    size_t got = 0, used = 0;
    bool any = false;
    while (!x->headCame()) {
        // Each receive writes from the buffer's start, so after the loop the buffer holds only the
        // last chunk; `used` is how much of that chunk the head took.
        platform::NetStatus s = stream.Receive(setup.buffer, setup.readSize, &got, setup.timeouts.receive, stop);
        f = FromNet(s, Failure::kReceive);
        if (f != Failure::kNone) {
            *nothingCame = !any && (s == platform::NetStatus::kClosed || s == platform::NetStatus::kFailed);
            return f;
        }
        any = true;
        used = x->head.Feed(setup.buffer, got);
        if (x->head.state() == ResponseHead::State::kError)
            return x->head.error() == ResponseHead::Error::kTooLong ? Failure::kHeadTooLong : Failure::kBadStatusLine;
    }
    // For example, a last chunk of 1000 bytes whose first 300 end the head gives bodyStart 300 and
    // bodySize 700.
    x->bodyStart = used;
    x->bodySize = got - used;
    return Failure::kNone;
}

// The request for `url`, or kPathTooLong.
Failure Build(const RequestBuilder& build, const ExchangeSetup& setup, const Url& url, OutgoingRequest* out) {
    return build(url, AbsoluteForm(setup.proxy, url), out) ? Failure::kNone : Failure::kPathTooLong;
}

// After a head: whether it is the proxy's answer about its credentials rather than the server's.
bool ProxyAuthAnswer(const ExchangeSetup& setup, const Url& url, const OutgoingRequest& request, int status) {
    return AbsoluteForm(setup.proxy, url) && IsProxyAuthStatus(status, request.proxyCredentials);
}

}  // namespace

bool RedirectRule::Follows(int status) const {
    return std::find(statuses.begin(), statuses.end(), status) != statuses.end();
}

Exchanged Exchange(const ExchangeSetup& setup,
                   Url url,
                   std::unique_ptr<platform::NetStream> kept,
                   const RequestBuilder& build) {
    Exchanged x;
    OutgoingRequest request;
    if (kept) {
        if ((x.failure = Build(build, setup, url, &request)) != Failure::kNone)
            return x;
        bool nothingCame = false;
        x.failure = SendAndReadHead(*kept, request.bytes, setup, &x, &nothingCame);
        // Bytes did come, so the failure belongs to this request and is returned instead of being
        // asked again.
        if (x.failure != Failure::kNone && !nothingCame)
            return x;
        if (x.failure == Failure::kNone) {
            if (ProxyAuthAnswer(setup, url, request, x.head.status())) {
                x.failure = Failure::kProxyAuth;
                return x;
            }
            // A redirect is left to a new connection, which follows it from the start.
            if (!setup.redirects.Follows(x.head.status())) {
                x.stream = std::move(kept);
                return x;
            }
        }
        // Reached on a redirect, or on a kept connection that answered nothing. The cleared result
        // goes into the loop with the same url, which follows any redirect from its start.
        kept.reset();
        x = Exchanged();
    }
    // hops counts the redirects followed so far. A redirect answer's stream is destroyed when its
    // pass ends.
    for (int hops = 0;; ++hops) {
        // The other schemes are not fetched here.
        if (url.scheme != "http" && url.scheme != "https") {
            x.failure = Failure::kUnsupportedScheme;
            return x;
        }
        if ((x.failure = Build(build, setup, url, &request)) != Failure::kNone)
            return x;
        auto stream = std::make_unique<platform::NetStream>();
        x.head = ResponseHead();
        x.failure = OpenRoute(*stream, setup.proxy, url, setup.timeouts, *setup.stop, &x.proxyStatus);
        if (x.failure != Failure::kNone)
            return x;
        bool nothingCame = false;
        x.failure = SendAndReadHead(*stream, request.bytes, setup, &x, &nothingCame);
        // Unlike on the kept path, a failure on a new connection is returned at once.
        if (x.failure != Failure::kNone)
            return x;
        const int status = x.head.status();
        if (ProxyAuthAnswer(setup, url, request, status)) {
            x.failure = Failure::kProxyAuth;
            return x;
        }
        const bool bare = !x.head.location();
        // Either not a redirect, or a Location-less redirect taken as the answer; in both cases
        // the stream stays open for the caller to read the body.
        if (!setup.redirects.Follows(status) || (bare && setup.redirects.bareIsAnswer)) {
            x.stream = std::move(stream);
            return x;
        }
        Url target;
        if (bare || !ResolveLocation(url, *x.head.location(), &target)) {
            x.failure = Failure::kBadLocation;
            return x;
        }
        // With maxHops 2, the redirects seen at hops 0 and 1 are followed and a third fails; with
        // maxHops 0, the first redirect fails.
        if (hops + 1 > setup.redirects.maxHops) {
            x.failure = Failure::kTooManyRedirects;
            return x;
        }
        if (setup.onRedirect)
            setup.onRedirect(target);
        url = target;
    }
}

}  // namespace engine
