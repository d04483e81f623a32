/*
 * Parses a proxy address into a ProxyAddress and builds the strings sent to or shown for a proxy.
 * ParseProxyAddress removes the scheme, one trailing slash and the user part, percent-decoding the
 * credentials. It then passes the rest to ParseHostPort, whose default port depends on the kind
 * already chosen. Base64 underlies both Basic authorization values, and Authority brackets IPv6
 * literals for CONNECT targets and Host lines.
 */
#include "engine/proxy_address.h"

#include "engine/url.h"
#include "platform/ascii.h"
#include "platform/digits.h"

namespace engine {
namespace {

constexpr size_t kMaxCredential = 255;

bool PercentDecode(std::string_view in, std::string* out) {
    out->clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            *out += in[i];
            continue;
        }
        // A '%' needs two more characters after it: "a%4" fails at i 1 because 3 >= 3.
        if (i + 2 >= in.size())
            return false;
        int hi = platform::HexDigitValue(in[i + 1]), lo = platform::HexDigitValue(in[i + 2]);
        if (hi < 0 || lo < 0)
            return false;
        *out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    // The length limit applies to the decoded bytes, so "%41" counts as one byte.
    return out->size() <= kMaxCredential;
}

bool Ipv6Char(char c) {
    return platform::HexDigitValue(c) >= 0 || c == ':' || c == '.';
}

// "host", "host:port", "[v6]" or "[v6]:port".
bool ParseHostPort(std::string_view text, int defaultPort, std::string* host, int* port) {
    std::string_view rest;
    // A bracketed host must not be empty ("[]" fails) and may hold only hex digits, colons and
    // dots. Anything after "]" must be empty or a colon and a port.
    if (!text.empty() && text.front() == '[') {
        size_t close = text.find(']');
        if (close == std::string_view::npos || close == 1)
            return false;
        std::string_view v6 = text.substr(1, close - 1);
        for (char c : v6)
            if (!Ipv6Char(c))
                return false;
        *host = std::string(v6);
        rest = text.substr(close + 1);
    } else {
        // Without brackets, the first colon ends the name, and everything after it is treated as
        // the port text.
        size_t colon = text.find(':');
        std::string_view name = text.substr(0, colon);
        if (name.empty())
            return false;
        for (char c : name)
            if (!platform::IsHostNameChar(c))
                return false;
        *host = std::string(name);
        rest = colon == std::string_view::npos ? std::string_view() : text.substr(colon);
    }
    if (rest.empty()) {
        *port = defaultPort;
        return true;
    }
    return rest.front() == ':' && platform::ParsePort(rest.substr(1), port);
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(std::string_view in) {
    std::string out;
    size_t i = 0;
    // Each full group of three bytes becomes four characters. A tail of one or two bytes is padded
    // with "=" to four characters: "ab" gives 0x616200, which is indices 24, 22 and 8, so "YWI=".
    for (; i + 2 < in.size(); i += 3) {
        unsigned v = static_cast<unsigned char>(in[i]) << 16 | static_cast<unsigned char>(in[i + 1]) << 8 |
                     static_cast<unsigned char>(in[i + 2]);
        out += kBase64[v >> 18];
        out += kBase64[(v >> 12) & 63];
        out += kBase64[(v >> 6) & 63];
        out += kBase64[v & 63];
    }
    if (i < in.size()) {
        unsigned v = static_cast<unsigned char>(in[i]) << 16;
        if (i + 1 < in.size())
            v |= static_cast<unsigned char>(in[i + 1]) << 8;
        out += kBase64[v >> 18];
        out += kBase64[(v >> 12) & 63];
        out += i + 1 < in.size() ? kBase64[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

}  // namespace

bool ParseProxyAddress(std::string_view text, ProxyAddress* out) {
    ProxyAddress p;
    size_t sep = text.find("://");
    if (sep != std::string_view::npos) {
        std::string scheme;
        // The scheme is matched without regard to case. Without "://" the kind keeps its default,
        // kHttp.
        for (char c : text.substr(0, sep))
            scheme += platform::ToLowerAscii(c);
        if (scheme == "http")
            p.kind = ProxyAddress::Kind::kHttp;
        else if (scheme == "socks5")
            p.kind = ProxyAddress::Kind::kSocks5;
        else if (scheme == "socks5h")
            p.kind = ProxyAddress::Kind::kSocks5h;
        else
            return false;
        text.remove_prefix(sep + 3);
    }
    // Only one trailing slash is dropped. Any path after the host fails in ParseHostPort.
    if (!text.empty() && text.back() == '/')
        text.remove_suffix(1);
    // The user's part ends at the last "@": a password may hold one unescaped.
    size_t at = text.rfind('@');
    if (at != std::string_view::npos) {
        std::string_view userInfo = text.substr(0, at);
        // The first colon separates the user from the password, so the password may hold colons.
        // For example, "u:p@w@host" gives user "u", password "p@w" and host "host".
        size_t colon = userInfo.find(':');
        std::string user;
        if (!PercentDecode(userInfo.substr(0, colon), &user) || user.empty())
            return false;
        if (colon != std::string_view::npos && !PercentDecode(userInfo.substr(colon + 1), &p.password))
            return false;
        p.user = std::move(user);
        text.remove_prefix(at + 1);
    }
    // The kind is set before the port is read, so http defaults to port 80 and both SOCKS kinds
    // default to 1080. `*out` is written only when parsing succeeds.
    if (!ParseHostPort(text, p.http() ? 80 : 1080, &p.host, &p.port))
        return false;
    *out = std::move(p);
    return true;
}

std::string ProxyForDisplay(const ProxyAddress& proxy) {
    // Any kind other than kHttp and kSocks5 is shown as socks5h.
    const char* scheme = proxy.kind == ProxyAddress::Kind::kHttp     ? "http://"
                         : proxy.kind == ProxyAddress::Kind::kSocks5 ? "socks5://"
                                                                     : "socks5h://";
    return scheme + Authority(proxy.host, proxy.port);
}

std::string ProxyAuthorization(const ProxyAddress& proxy) {
    return proxy.user ? "Basic " + Base64(*proxy.user + ":" + proxy.password) : std::string();
}

std::string BasicAuthorization(std::string_view userinfo) {
    // An escape that does not decode is sent as written rather than dropped.
    std::string decoded;
    if (!PercentDecode(userinfo, &decoded))
        decoded = std::string(userinfo);
    // The check is made on the text as written. Without a colon, a ':' is appended, which gives
    // the user an empty password.
    if (userinfo.find(':') == std::string_view::npos)
        decoded += ':';
    return "Basic " + Base64(decoded);
}

std::string Authority(const std::string& host, int port) {
    // Any colon marks an IPv6 literal: host "::1" with port 1080 gives "[::1]:1080".
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

}  // namespace engine
