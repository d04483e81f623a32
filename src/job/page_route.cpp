#include "job/page_route.h"

#include "engine/page_fetch.h"
#include "engine/proxy_address.h"

namespace job {
namespace {

using engine::Failure;

// Why the engine's exchange failed; the caller names the proxy.
std::string FailureText(const engine::PageAnswer& a, const engine::ProxyAddress& proxy) {
    const std::string reply = a.proxyStatus > 0 ? " (SOCKS5 reply " + std::to_string(a.proxyStatus) + ")" : "";
    switch (a.failure) {
        case Failure::kProxyConnect:
            return "cannot connect to the proxy";
        case Failure::kProxyAuth:
            return proxy.user ? "the proxy refused the user name and password"
                              : "the proxy wants a user name and password";
        case Failure::kProxyRefused:
            return "the proxy refused the connection" + reply;
        case Failure::kProxyTarget:
            return "the proxy could not reach the server" + reply;
        case Failure::kProxyProtocol:
            return "the proxy did not answer as a SOCKS5 proxy";
        case Failure::kHostNotFound:
            return "host not found";
        case Failure::kTimedOut:
            return "timed out";
        case Failure::kTls:
            return "TLS handshake failed";
        case Failure::kCertificate:
            return "the server's certificate is not trusted";
        case Failure::kTooManyRedirects:
            return "too many redirects";
        case Failure::kStopped:
            return "interrupted";
        default:
            return "network error";
    }
}

}  // namespace

platform::FetchResult FetchPageOnRoute(const std::string& page,
                                       const std::string& proxy,
                                       const std::atomic<bool>* cancel) {
    engine::ProxyAddress p;
    if (proxy.empty() || !engine::ParseProxyAddress(proxy, &p) || p.http() || platform::HttpGetTakesSocks5())
        return platform::HttpGet(page, cancel, &proxy);
    engine::PageAnswer a = engine::FetchPage(page, &p, cancel);
    platform::FetchResult r;
    r.body = std::move(a.body);
    r.status = a.status;
    if (a.failure != Failure::kNone)
        r.error = FailureText(a, p);
    return r;
}

}  // namespace job
