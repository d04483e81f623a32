/*
 * Fetches a play page over its chosen route and reports body, status, failure kind and proxy code.
 * The system HTTP client takes the direct case, HTTP proxies and, where it can, SOCKS5; other
 * routes go through the engine's fetch, whose answer is copied over as it is.
 */
#include "job/page_route.h"

#include "engine/page_fetch.h"
#include "platform/http_fetch.h"

namespace job {

using engine::Failure;

PageFetched FetchPageOnRoute(const std::string& page, const ChosenProxy* route, const platform::Waker* cancel) {
    PageFetched r;
    const engine::ProxyAddress* proxy = route ? &route->address : nullptr;
    if (!proxy || proxy->http() || platform::HttpGetTakesSocks5()) {
        const std::string direct;
        platform::FetchResult fetched = platform::HttpGet(page, cancel, route ? &route->text : &direct);
        r.body = std::move(fetched.body);
        r.status = fetched.status;
        r.clientError = std::move(fetched.error);
        // The system client reports an HTTP proxy's refusals as statuses: its answer to
        // CONNECT, or its own 407 (or 401 to credentials) in place of the server's answer.
        const bool viaHttpProxy = proxy && proxy->http();
        const bool credentials = viaHttpProxy && proxy->user.has_value();
        // A nonzero tunnel status means the proxy answered CONNECT itself: an authentication
        // status becomes kProxyAuth, any other kProxyRefused.
        if (fetched.tunnelStatus != 0) {
            r.failure = engine::IsProxyAuthStatus(fetched.tunnelStatus, credentials) ? Failure::kProxyAuth
                                                                                     : Failure::kProxyRefused;
            r.code = fetched.tunnelStatus;
        } else if (viaHttpProxy && engine::IsProxyAuthStatus(r.status, credentials)) {
            r.failure = Failure::kProxyAuth;
            r.code = r.status;
        }
        return r;
    }
    // Only a proxy that is not HTTP, and that the system client cannot take, reaches here.
    engine::PageAnswer a = engine::FetchPage(page, proxy, cancel);
    r.body = std::move(a.body);
    r.status = a.status;
    r.failure = a.failure;
    r.code = a.proxyStatus;
    return r;
}

}  // namespace job
