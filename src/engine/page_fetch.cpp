#include "engine/page_fetch.h"

#include <memory>

#include "engine/net_failure.h"
#include "engine/response_head.h"
#include "engine/route.h"
#include "engine/url.h"
#include "platform/tls_stream.h"

namespace engine {
namespace {

constexpr char kPageUserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
constexpr int kMaxPageRedirects = 30;
// The page fetch sets no time-out of its own; these only keep a dead peer from holding
// the run for ever.
constexpr RouteTimeouts kTimeouts{30000, 30000, 60000};
constexpr size_t kChunk = 16384;

bool IsRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One exchange with the server of `url`; true when an answer head came.
bool Exchange(const Url& url,
              const ProxyAddress* proxy,
              const std::atomic<bool>& stop,
              PageAnswer* a,
              ResponseHead* head) {
    platform::NetStream stream;
    a->failure = OpenRoute(stream, proxy, url, kTimeouts, stop, &a->proxyStatus);
    if (a->failure != Failure::kNone)
        return false;
    std::string request = "GET ";
    if (AbsoluteForm(proxy, url))
        request.append(url.scheme).append("://").append(url.hostPort);
    request.append(EscapePath(url.path));
    request.append(" HTTP/1.0\r\nHost: ").append(url.hostPort);
    if (!url.userinfo.empty())
        request.append("\r\nAuthorization: ").append(BasicAuthorization(url.userinfo));
    request.append("\r\nUser-Agent: ").append(kPageUserAgent).append("\r\nAccept: */*\r\n\r\n");
    a->failure = FromNet(stream.SendAll(request.data(), request.size(), kTimeouts.send, stop), Failure::kSend);
    if (a->failure != Failure::kNone)
        return false;
    auto buffer = std::make_unique<char[]>(kChunk);
    a->body.clear();
    for (;;) {
        size_t got = 0;
        platform::NetStatus s = stream.Receive(buffer.get(), kChunk, &got, kTimeouts.receive, stop);
        if (s == platform::NetStatus::kClosed || (s == platform::NetStatus::kOk && got == 0))
            break;
        if (s != platform::NetStatus::kOk) {
            a->failure = FromNet(s, Failure::kReceive);
            break;
        }
        size_t used = 0;
        if (head->state() != ResponseHead::State::kDone) {
            used = head->Feed(buffer.get(), got);
            if (head->state() == ResponseHead::State::kError) {
                a->failure = Failure::kBadStatusLine;
                return false;
            }
            if (head->state() == ResponseHead::State::kDone)
                a->status = head->status();
        }
        if (head->state() == ResponseHead::State::kDone)
            a->body.append(buffer.get() + used, got - used);
        if (head->state() == ResponseHead::State::kDone && head->lengthState() == ResponseHead::Length::kValid &&
            a->body.size() >= static_cast<size_t>(head->length()))
            break;
    }
    if (head->state() != ResponseHead::State::kDone) {
        if (a->failure == Failure::kNone)
            a->failure = Failure::kClosedEarly;
        return false;
    }
    return true;
}

}  // namespace

PageAnswer FetchPage(const std::string& address, const ProxyAddress* proxy, const std::atomic<bool>* cancel) {
    PageAnswer a;
    std::atomic<bool> never{false};
    const std::atomic<bool>& stop = cancel ? *cancel : never;
    Url url;
    if (!ParseUrl(address, &url) || (url.scheme != "http" && url.scheme != "https")) {
        a.failure = Failure::kHttpStatus;
        return a;
    }
    for (int hop = 0; hop <= kMaxPageRedirects; ++hop) {
        ResponseHead head;
        a.status = 0;
        if (!Exchange(url, proxy, stop, &a, &head))
            return a;
        if (!IsRedirect(head.status()) || !head.location())
            return a;
        Url next;
        if (!ResolveLocation(url, *head.location(), &next)) {
            a.failure = Failure::kBadLocation;
            return a;
        }
        url = next;
    }
    a.failure = Failure::kTooManyRedirects;
    return a;
}

}  // namespace engine
