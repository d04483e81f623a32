// A proxy as users write it: "http://", "socks5://" (names resolved here) or "socks5h://"
// (names resolved by the proxy), then an optional "user:password@", the host and a port.
// Pure functions, safe on any input (fuzzed directly).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct ProxyAddress {
    enum class Kind { kHttp, kSocks5, kSocks5h };
    Kind kind = Kind::kHttp;
    std::string host;  // an IPv6 literal without its brackets
    int port = 0;
    // Percent-decoded; a user without ":" has the empty password.
    std::optional<std::string> user;
    std::string password;

    bool http() const { return kind == Kind::kHttp; }
};

// A proxy address without a scheme is an HTTP proxy, as curl and wget take it. The port
// is 80 for HTTP and 1080 for SOCKS when none is written. Besides the host only a final
// "/" may follow. False for any other scheme, a bad port, a bad percent escape, an empty
// user, or a user or password longer than 255 bytes (what SOCKS can carry).
bool ParseProxyAddress(std::string_view text, ProxyAddress* out);

// "scheme://host:port" for messages: never the user nor the password.
std::string ProxyForDisplay(const ProxyAddress& proxy);

// The value of a Proxy-Authorization line for the proxy's user (RFC 7617), or empty
// without one.
std::string ProxyAuthorization(const ProxyAddress& proxy);

// An HTTP proxy's answer about its credentials rather than the server's: 407, or 401 when
// `credentialsSent` (tinyproxy answers wrong ones with 401).
constexpr bool IsProxyAuthStatus(int status, bool credentialsSent) {
    return status == 407 || (status == 401 && credentialsSent);
}

// The value of an Authorization line for an address's "user:password" (percent-escaped as
// written): Basic, RFC 7617.
std::string BasicAuthorization(std::string_view userinfo);

// "host:port" with an IPv6 literal in brackets: a CONNECT target and a Host line.
std::string Authority(const std::string& host, int port);

}  // namespace engine
