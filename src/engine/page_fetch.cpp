#include "engine/page_fetch.h"

#include <memory>

#include "engine/exchange.h"
#include "engine/net_failure.h"
#include "engine/url.h"

namespace engine {
namespace {

constexpr char kPageUserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
// The page follows every redirect a browser does, up to 30 in a row; one without a
// Location is the page itself.
const RedirectRule kPageRedirects{{301, 302, 303, 307, 308}, 30, true};
// The page fetch sets no time-out of its own; these only keep a dead peer from holding
// the run for ever.
constexpr RouteTimeouts kTimeouts{30000, 30000, 60000};
constexpr size_t kChunk = 16384;

bool BuildPageRequest(const Url& url, bool absoluteForm, OutgoingRequest* out) {
    std::string& request = out->bytes;
    request = "GET ";
    if (absoluteForm)
        request.append(url.scheme).append("://").append(url.hostPort);
    request.append(EscapePath(url.path));
    request.append(" HTTP/1.0\r\nHost: ").append(url.hostPort);
    if (!url.userinfo.empty())
        request.append("\r\nAuthorization: ").append(BasicAuthorization(url.userinfo));
    request.append("\r\nUser-Agent: ").append(kPageUserAgent).append("\r\nAccept: */*\r\n\r\n");
    return true;
}

// The body after the head, to the end of the connection or of the declared length.
void ReadBody(Exchanged& x, char* buffer, const platform::Waker& stop, PageAnswer* a) {
    a->body.assign(buffer + x.bodyStart, x.bodySize);
    const bool sized = x.head.lengthState() == ResponseHead::Length::kValid;
    const size_t length = sized ? static_cast<size_t>(x.head.length()) : 0;
    while (!sized || a->body.size() < length) {
        size_t got = 0;
        platform::NetStatus s = x.stream->Receive(buffer, kChunk, &got, kTimeouts.receive, stop);
        if (s == platform::NetStatus::kClosed || (s == platform::NetStatus::kOk && got == 0))
            return;
        if (s != platform::NetStatus::kOk) {
            a->failure = FromNet(s, Failure::kReceive);
            return;
        }
        a->body.append(buffer, got);
    }
}

}  // namespace

PageAnswer FetchPage(const std::string& address, const ProxyAddress* proxy, const platform::Waker* cancel) {
    PageAnswer a;
    const platform::Waker& stop = cancel ? *cancel : platform::NeverWoken();
    Url url;
    if (!ParseUrl(address, &url)) {
        a.failure = Failure::kUnsupportedScheme;
        return a;
    }
    auto buffer = std::make_unique<char[]>(kChunk);
    ExchangeSetup setup;
    setup.proxy = proxy;
    setup.timeouts = kTimeouts;
    setup.redirects = kPageRedirects;
    setup.stop = &stop;
    setup.buffer = buffer.get();
    setup.readSize = kChunk;
    Exchanged x = Exchange(setup, url, nullptr, BuildPageRequest);
    a.failure = x.failure;
    if (!x.headCame()) {
        a.proxyStatus = x.proxyStatus;
        return a;
    }
    a.status = x.head.status();
    if (x.stream)
        ReadBody(x, buffer.get(), stop, &a);
    return a;
}

}  // namespace engine
