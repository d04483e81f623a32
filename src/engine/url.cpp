/*
 * Splits addresses, resolves redirect targets and escapes text for request heads. ParseUrl drops
 * the fragment, checks the scheme against a fixed table that also gives the default port, then
 * reads host and port before the path. ResolveLocation sorts a Location into absolute,
 * scheme-relative or path-relative forms. The first two go back through ParseUrl and
 * KeepCredentials, while the last copies the base Url and rebuilds its path and text. The escaping
 * and display helpers work byte by byte on the text they are given.
 */
#include "engine/url.h"

#include <algorithm>
#include <array>

#include "platform/address_parts.h"
#include "platform/ascii.h"
#include "platform/digits.h"
#include "platform/request_path.h"

namespace engine {
namespace {

struct SchemeInfo {
    std::string_view name;
    int port;
};
// The lookup in ParseUrl compares names against the lower-cased scheme, so each entry here is
// written in lower case; the port is used when the address gives none.
constexpr std::array<SchemeInfo, 6> kSchemes{
    {{"http", 80}, {"https", 443}, {"ftp", 21}, {"mms", 1755}, {"mmst", 1755}, {"rtsp", 554}}};

// A fragment belongs to the client and never goes on the wire (RFC 3986 section 3.5,
// RFC 9110 section 7.1): it is gone before anything else looks at the address.
std::string_view WithoutFragment(std::string_view address) {
    // With no "#" at all, find returns npos and substr keeps the whole address.
    return address.substr(0, address.find('#'));
}

bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

void AppendPercent(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    // High nibble, then low: byte 0x0A becomes "%0A" and 0x7F becomes "%7F".
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

// A port of decimal digits whose value is outside 1..65535 ("0", "99999"), as against one
// that is no number at all.
bool PortOutOfRange(std::string_view digits) {
    if (digits.empty())
        return false;
    int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        // The value is clamped at 65536, so a long run of digits cannot overflow, and "99999" ends
        // at 65536, which is out of range. "0" is reported too.
        value = std::min<int64_t>(value * 10 + (c - '0'), 65536);
    }
    return value == 0 || value > 65535;
}

// "host" or "host:port"; a bracketed IPv6 literal keeps its colons.
bool SplitHostPort(std::string_view hostPort, int defaultPort, std::string* host, int* port, UrlFault* fault) {
    *fault = UrlFault::kMalformed;
    if (hostPort.empty())
        return false;
    for (unsigned char c : hostPort)
        if (IsControl(c) || c == ' ')
            return false;
    size_t colon = hostPort.rfind(':');
    size_t bracket = hostPort.rfind(']');
    // The last colon is a port separator only if it comes after any "]": "[::1]" is all host with
    // the default port, while "[::1]:8080" gives port 8080.
    if (colon == std::string_view::npos || (bracket != std::string_view::npos && colon < bracket)) {
        *host = std::string(hostPort);
        *port = defaultPort;
    } else {
        if (!platform::ParsePort(hostPort.substr(colon + 1), port)) {
            // With colon at 0 (":99999") the host is empty, so the fault stays kMalformed rather
            // than kPortRange.
            if (colon > 0 && PortOutOfRange(hostPort.substr(colon + 1)))
                *fault = UrlFault::kPortRange;
            return false;
        }
        *host = std::string(hostPort.substr(0, colon));
    }
    if (host->size() >= 2 && host->front() == '[' && host->back() == ']')
        *host = host->substr(1, host->size() - 2);
    // An empty host, as in "[]" or ":80", is refused with kMalformed.
    if (host->empty())
        return false;
    *fault = UrlFault::kNone;
    return true;
}

// Drops the "." and ".." segments of an absolute path (RFC 3986 section 5.2.4); the
// query stays as it is.
std::string RemoveDotSegments(std::string_view path) {
    const size_t q = path.find('?');
    // Only the part before "?" is normalised: "/a/../b?x=/../" becomes "/b?x=/../".
    std::string out = platform::RemoveDotSegments(std::string(path.substr(0, q)));
    // A path that normalises to nothing still needs a root for the request line.
    if (out.empty())
        out = "/";
    if (q != std::string_view::npos)
        out.append(path.substr(q));
    return out;
}

// Credentials stay with the origin they were given for (curl's rule): another host, port or
// scheme after a redirect never sees them.
bool KeepCredentials(const Url& base, Url* target) {
    if (target->userinfo.empty() && target->scheme == base.scheme && target->host == base.host &&
        target->port == base.port)
        target->userinfo = base.userinfo;
    // The result is always true, so the caller can chain it after ParseUrl with &&.
    return true;
}

}  // namespace

bool ParseUrl(std::string_view address, Url* url, UrlFault* fault) {
    *fault = UrlFault::kMalformed;
    address = WithoutFragment(address);
    const platform::AddressParts parts = platform::SplitAddress(address);
    // An address with no "://" scheme, or an empty one, fails as kMalformed.
    if (!parts.scheme || parts.scheme->empty())
        return false;
    std::string scheme = platform::ToLowerAscii(*parts.scheme);
    auto it = std::find_if(kSchemes.begin(), kSchemes.end(), [&](const SchemeInfo& s) { return s.name == scheme; });
    if (it == kSchemes.end()) {
        *fault = UrlFault::kScheme;
        return false;
    }
    Url u;
    u.scheme = std::move(scheme);
    if (parts.userinfo)
        u.userinfo = std::string(*parts.userinfo);
    u.hostPort = std::string(parts.hostPort);
    // The host is read before the path is looked for, so that a bad port is named as such.
    if (!SplitHostPort(u.hostPort, it->port, &u.host, &u.port, fault))
        return false;
    if (parts.rest.empty()) {
        *fault = UrlFault::kMalformed;
        return false;
    }
    u.path = std::string(parts.rest);
    // The text is built from scheme, host part and rest, so any userinfo is left out of it.
    u.text = std::string(*parts.scheme).append("://").append(parts.hostPort).append(parts.rest);
    *url = std::move(u);
    return true;
}

bool ParseUrl(std::string_view address, Url* url) {
    UrlFault fault;
    return ParseUrl(address, url, &fault);
}

bool ResolveLocation(const Url& base, std::string_view location, Url* out) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    // Leading blanks are trimmed before the "#" check, so " #x" also names the current address.
    while (!location.empty() && blank(location.front()))
        location.remove_prefix(1);
    if (location.empty())
        return false;
    if (location.front() == '#') {
        *out = base;  // "#part" alone names the current address again
        return true;
    }
    location = WithoutFragment(location);
    while (!location.empty() && blank(location.back()))
        location.remove_suffix(1);
    size_t sep = location.find("://");
    size_t firstSlash = location.find('/');
    if (sep != std::string_view::npos && (firstSlash == std::string_view::npos || sep < firstSlash)) {
        std::string abs(location);
        // "http://host" without a path still names the root.
        if (abs.find('/', sep + 3) == std::string::npos)
            abs += '/';
        return ParseUrl(abs, out) && KeepCredentials(base, out);
    }
    if (location.substr(0, 2) == "//") {
        std::string abs = base.scheme + ":" + std::string(location);
        if (abs.find('/', base.scheme.size() + 3) == std::string::npos)
            abs += '/';
        return ParseUrl(abs, out) && KeepCredentials(base, out);
    }
    std::string path;
    if (location.front() == '/') {
        path = std::string(location);
    } else if (location.front() == '?') {
        // A location holding only a query keeps the base path and replaces its query: "/a/b?x"
        // with "?y" gives "/a/b?y".
        path = base.path.substr(0, base.path.find('?')) + std::string(location);
    } else {
        std::string dir = base.path.substr(0, base.path.find('?'));
        // The directory keeps its trailing "/": base "/a/b.mp3?x" with "c.mp3" gives "/a/c.mp3".
        // The dot segments are removed afterwards.
        dir = dir.substr(0, dir.rfind('/') + 1);
        path = dir + std::string(location);
    }
    Url u = base;
    u.path = RemoveDotSegments(path);
    // The scheme prefix comes from the base text, and hostPort is unchanged. The base's userinfo
    // carries over through the copy of the base.
    u.text = u.text.substr(0, u.text.find("://") + 3) + u.hostPort + u.path;
    *out = std::move(u);
    return true;
}

std::string EscapePath(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (unsigned char c : path) {
        // Spaces are escaped here because a space would end the path on the request line.
        if (c == ' ' || IsControl(c))
            AppendPercent(out, c);
        else
            out += static_cast<char>(c);
    }
    return out;
}

std::string EscapeHeaderValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (unsigned char c : value) {
        // Spaces are kept in header values, and only control bytes such as CR and LF are escaped.
        if (IsControl(c))
            AppendPercent(out, c);
        else
            out += static_cast<char>(c);
    }
    return out;
}

std::string DefaultReferer(std::string_view address) {
    size_t last = address.rfind('/');
    return std::string(last == std::string_view::npos ? address : address.substr(0, last));
}

std::string AddressForDisplay(std::string_view address) {
    const size_t sep = address.find("://");
    if (sep == std::string_view::npos)
        return std::string(address);
    const size_t hostStart = sep + 3;
    const size_t end = std::min(address.find_first_of("/?#", hostStart), address.size());
    // The "@" is searched for only before the first "/", "?" or "#" after the host start, so an
    // "@" in the path does not count.
    const size_t at = address.substr(0, end).rfind('@');
    if (at == std::string_view::npos || at < hostStart)
        return std::string(address);
    const size_t colon = address.substr(0, at).find(':', hostStart);
    if (colon == std::string_view::npos)
        return std::string(address);
    return std::string(address.substr(0, colon + 1)).append("***").append(address.substr(at));
}

}  // namespace engine
