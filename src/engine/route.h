// The way from a connection to its server: direct, through an HTTP proxy (the request
// line then carries the whole address), a CONNECT tunnel for https, or SOCKS5. Runs on
// the connection's worker thread, over its stream: TCP first, then the proxy's
// handshake, then TLS with the server's own name, so the certificate checked is the
// server's whichever way the bytes go.
#pragma once

#include "engine/failure.h"
#include "engine/proxy_address.h"
#include "engine/url.h"
#include "platform/tls_stream.h"

namespace engine {

struct RouteTimeouts {
    int connect = 0;  // the TCP connect and each wait of the TLS handshake
    int send = 0;
    int receive = 0;  // each wait for the proxy's answer
};

// Whether requests through this route carry the whole address in their request line.
inline bool AbsoluteForm(const ProxyAddress* proxy, const Url& url) {
    return proxy && proxy->http() && url.scheme == "http";
}

// Connects `stream` to the server of `url` (http or https) through `proxy` (nullptr:
// directly). After a proxy's refusal *proxyStatus holds its HTTP status or SOCKS5 reply
// code (0 when it gave none).
Failure OpenRoute(platform::NetStream& stream,
                  const ProxyAddress* proxy,
                  const Url& url,
                  const RouteTimeouts& timeouts,
                  const platform::Waker& stop,
                  int* proxyStatus);

}  // namespace engine
