#include "engine/route.h"

#include "engine/net_failure.h"
#include "engine/socks5.h"
#include "engine/tcp_connect.h"
#include "engine/tunnel.h"
#include "platform/host_address.h"

namespace engine {
namespace {

using platform::NetStatus;

// Enough for any proxy's handshake answer in a few reads; a longer CONNECT head fails
// at ResponseHead's own limit.
constexpr size_t kHandshakeBuffer = 1024;

// An address literal goes to a SOCKS5 proxy as an address even when it resolves names.
bool IsAddressLiteral(const std::string& host) {
    if (host.find(':') != std::string::npos)
        return true;
    return host.find_first_not_of("0123456789.") == std::string::npos;
}

// Sends `bytes`, then reads the proxy's answer into a parser until it says the handshake
// has ended. feed(data, size, &send, &done) returns the bytes it took, appends what to
// send next and sets done at the end. *extra tells whether bytes came after the end: after
// a refusal that is the proxy's page about it; after an open tunnel it would be the
// server's, and no server of ours speaks first.
template <typename Feed>
Failure Converse(platform::NetStream& stream,
                 std::string bytes,
                 const RouteTimeouts& t,
                 const platform::Waker& stop,
                 bool* extra,
                 Feed feed) {
    char buffer[kHandshakeBuffer];
    for (;;) {
        if (!bytes.empty()) {
            Failure f = FromNet(stream.SendAll(bytes.data(), bytes.size(), t.send, stop), Failure::kSend);
            if (f != Failure::kNone)
                return f;
            bytes.clear();
        }
        size_t got = 0;
        Failure f = FromNet(stream.Receive(buffer, sizeof buffer, &got, t.receive, stop), Failure::kReceive);
        if (f != Failure::kNone)
            return f;
        bool done = false;
        size_t used = feed(buffer, got, &bytes, &done);
        if (done) {
            *extra = used != got;
            return Failure::kNone;
        }
    }
}

// Asks an HTTP proxy for a tunnel to the server (RFC 9110 section 9.3.6).
Failure Tunnel(platform::NetStream& stream,
               const ProxyAddress& proxy,
               const Url& url,
               const RouteTimeouts& t,
               const platform::Waker& stop,
               int* proxyStatus) {
    TunnelAnswer answer;
    bool extra = false;
    Failure f = Converse(stream, BuildConnectRequest(Authority(url.host, url.port), ProxyAuthorization(proxy)), t, stop,
                         &extra, [&](const char* data, size_t size, std::string*, bool* done) {
                             size_t used = answer.Feed(data, size);
                             *done = answer.state() != TunnelAnswer::State::kReading;
                             return used;
                         });
    if (f != Failure::kNone)
        return f;
    switch (answer.state()) {
        case TunnelAnswer::State::kOpen:
            return extra ? Failure::kProxyProtocol : Failure::kNone;
        case TunnelAnswer::State::kRefused:
            *proxyStatus = answer.status();
            // To CONNECT only the proxy answers, so even a 401 is about its credentials.
            if (IsProxyAuthStatus(answer.status(), true))
                return Failure::kProxyAuth;
            // Bad Gateway and Gateway Timeout: the proxy could not reach the server.
            if (answer.status() == 502 || answer.status() == 504)
                return Failure::kProxyTarget;
            return Failure::kProxyRefused;
        default:
            return Failure::kProxyProtocol;
    }
}

Failure Socks5(platform::NetStream& stream,
               const ProxyAddress& proxy,
               const Url& url,
               const RouteTimeouts& t,
               const platform::Waker& stop,
               int* proxyStatus) {
    Socks5Target target;
    target.port = url.port;
    if (proxy.kind == ProxyAddress::Kind::kSocks5 || IsAddressLiteral(url.host)) {
        Failure f = FromNet(platform::ResolveFirstAddress(url.host, &target.address), Failure::kResolve);
        if (f != Failure::kNone)
            return f;
    } else {
        target.name = url.host;
    }
    Socks5Handshake handshake(target, proxy.user, proxy.password);
    std::string greeting = handshake.Start();
    if (greeting.empty())
        return Failure::kResolve;  // a name longer than DNS allows
    bool extra = false;
    Failure f =
        Converse(stream, greeting, t, stop, &extra, [&](const char* data, size_t size, std::string* send, bool* done) {
            size_t used = handshake.Feed(data, size, send);
            auto state = handshake.state();
            *done = state == Socks5Handshake::State::kOpen || state == Socks5Handshake::State::kFailed;
            return used;
        });
    if (f != Failure::kNone)
        return f;
    switch (handshake.error()) {
        case Socks5Handshake::Error::kNone:
            return extra ? Failure::kProxyProtocol : Failure::kNone;
        case Socks5Handshake::Error::kNoMethod:
        case Socks5Handshake::Error::kAuthRejected:
            return Failure::kProxyAuth;
        case Socks5Handshake::Error::kReply:
            *proxyStatus = handshake.reply();
            return DescribeSocksReply(handshake.reply()).failure;
        case Socks5Handshake::Error::kNotSocks5:
            break;
    }
    return Failure::kProxyProtocol;
}

}  // namespace

Failure OpenRoute(platform::NetStream& stream,
                  const ProxyAddress* proxy,
                  const Url& url,
                  const RouteTimeouts& t,
                  const platform::Waker& stop,
                  int* proxyStatus) {
    *proxyStatus = 0;
    const bool secure = url.scheme == "https";
    platform::TcpSocket tcp;
    if (!proxy) {
        Failure f = FromNet(ConnectTcp(url.host, url.port, t.connect, stop, &tcp), Failure::kConnect);
        if (f != Failure::kNone)
            return f;
        stream.Adopt(std::move(tcp));
        return secure ? FromNet(stream.StartTls(url.host, t.connect, stop), Failure::kConnect) : Failure::kNone;
    }
    NetStatus s = ConnectTcp(proxy->host, proxy->port, t.connect, stop, &tcp);
    if (s == NetStatus::kStopped)
        return Failure::kStopped;
    if (s != NetStatus::kOk)
        return Failure::kProxyConnect;
    stream.Adopt(std::move(tcp));
    Failure f = Failure::kNone;
    if (!proxy->http())
        f = Socks5(stream, *proxy, url, t, stop, proxyStatus);
    else if (secure)
        f = Tunnel(stream, *proxy, url, t, stop, proxyStatus);
    if (f != Failure::kNone || !secure)
        return f;
    return FromNet(stream.StartTls(url.host, t.connect, stop), Failure::kConnect);
}

}  // namespace engine
