/*
 * Reads Windows-style proxy and bypass lists for one address. ParseTarget splits the address into
 * a lower-case scheme, host and port. ProxyFromList keeps the first usable entry of each kind,
 * rewritten by ProxyAddress into the engine's form, and picks one by the target's scheme.
 * BypassesProxy then tests each bypass entry through EntryMatches and WildcardMatch. It is string
 * logic only, with no state kept between calls.
 */
#include "platform/proxy_list.h"

#include <vector>

#include "platform/address_parts.h"
#include "platform/ascii.h"
#include "platform/digits.h"

namespace platform {
namespace {

using platform::IsHexDigit;
using platform::ToLowerAscii;

// Runs of separators collapse and no empty piece is produced: "a;;b " gives "a" and "b".
std::vector<std::string_view> Split(std::string_view s, std::string_view separators) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && separators.find(s[i]) != std::string_view::npos)
            ++i;
        size_t j = i;
        while (j < s.size() && separators.find(s[j]) == std::string_view::npos)
            ++j;
        if (j > i)
            out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// Host and port of an authority ("[v6]:port", "host:port", "host", a bare IPv6 address);
// the host without brackets. False when the brackets do not close.
bool SplitAuthority(std::string_view authority, std::string_view* host, std::string_view* port) {
    *port = {};
    // "[::1]:8080" gives host "::1" and port "8080"; text after "]" that does not start with ":"
    // fails.
    if (!authority.empty() && authority[0] == '[') {
        size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return false;
        *host = authority.substr(1, close - 1);
        std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':')
                return false;
            *port = rest.substr(1);
        }
        return true;
    }
    size_t colon = authority.find(':');
    // Exactly one colon splits host from port; two or more, as in "fe80::1", mean an unbracketed
    // IPv6 address with no port.
    if (colon != std::string_view::npos && authority.find(':', colon + 1) == std::string_view::npos) {
        *host = authority.substr(0, colon);
        *port = authority.substr(colon + 1);
    } else {
        *host = authority;  // no port, or an IPv6 address without brackets
    }
    return true;
}

struct Target {
    std::string scheme, host, port;  // lower case; the host without brackets
};

bool ParseTarget(std::string_view address, Target* t) {
    const AddressParts parts = SplitAddress(address, "/?#");
    if (!parts.scheme || parts.scheme->empty())
        return false;
    t->scheme = ToLowerAscii(*parts.scheme);
    std::string_view host, port;
    if (!SplitAuthority(parts.hostPort, &host, &port) || host.empty())
        return false;
    t->host = ToLowerAscii(host);
    // A missing port defaults by scheme: "https" gives "443", "http" gives "80", and any other
    // scheme an empty port.
    t->port = port.empty() ? (t->scheme == "https" ? "443" : t->scheme == "http" ? "80" : "") : std::string(port);
    return true;
}

// A host the engine takes: a name of letters, digits, "-", "." and "_", or an IPv6 address.
bool UsableHost(std::string_view host) {
    // Any colon marks IPv6, which allows hex digits, colons and dots; an empty host is refused.
    const bool v6 = host.find(':') != std::string_view::npos;
    for (char c : host) {
        if (v6 ? !(IsHexDigit(c) || c == ':' || c == '.') : !platform::IsHostNameChar(c))
            return false;
    }
    return !host.empty();
}

// A user or password as the engine reads it: escapes kept, a "%" that starts none written
// as "%25"; false when it is longer than SOCKS can carry.
bool EscapeCredential(std::string_view in, std::string* out) {
    size_t decoded = 0;
    for (size_t i = 0; i < in.size(); ++i, ++decoded) {
        // "%41" is kept as it is and counts as one byte; a "%" without two hex digits after it, as
        // in "50%", becomes "%25".
        if (in[i] == '%' && i + 2 < in.size() && IsHexDigit(in[i + 1]) && IsHexDigit(in[i + 2])) {
            *out += in.substr(i, 3);
            i += 2;
        } else {
            *out += in[i] == '%' ? std::string("%25") : std::string(1, in[i]);
        }
    }
    // The count is the decoded length, so "a%41b" counts 3.
    return decoded <= 255;
}

// "user:password@" for the engine, or false when it cannot carry it. An empty user means
// no login at all.
bool EscapeLogin(std::string_view login, std::string* out) {
    const size_t colon = login.find(':');
    std::string_view user = login.substr(0, colon);
    // A password without a user, such as ":pw", adds nothing and still succeeds.
    if (user.empty())
        return true;
    if (!EscapeCredential(user, out))
        return false;
    if (colon != std::string_view::npos) {
        *out += ':';
        if (!EscapeCredential(login.substr(colon + 1), out))
            return false;
    }
    *out += '@';
    return true;
}

// One entry's value as the engine's proxy address, or empty when it cannot be used.
// `socks`: the entry was given as "socks=".
std::string ProxyAddress(std::string_view value, bool socks) {
    std::string kind = socks ? "socks5" : "http";
    const AddressParts parts = SplitAddress(value);
    // An explicit scheme overrides the kind given by "socks="; "socks4" maps to socks5 as well.
    if (parts.scheme) {
        std::string scheme = ToLowerAscii(*parts.scheme);
        if (scheme == "http")
            kind = "http";
        else if (scheme == "socks" || scheme == "socks4" || scheme == "socks5")
            kind = "socks5";
        else if (scheme == "socks5h")
            kind = "socks5h";
        else
            return std::string();  // a TLS connection to the proxy, or nothing the engine speaks
    }
    std::string login;
    if (parts.userinfo && !EscapeLogin(*parts.userinfo, &login))
        return std::string();
    std::string_view host, port;
    if (!SplitAuthority(parts.hostPort, &host, &port) || !UsableHost(host))
        return std::string();
    int portNumber = 0;
    // ParsePort only validates the port; the text as written goes into the result.
    if (!port.empty() && !ParsePort(port, &portNumber))
        return std::string();
    std::string out = kind;
    out.append("://").append(login);
    const bool v6 = host.find(':') != std::string_view::npos;
    if (v6)
        out += '[';
    out.append(host);
    if (v6)
        out += ']';
    out += ':';
    out.append(port.empty() ? std::string_view(kind == "http" ? "80" : "1080") : port);
    return out;
}

// "*" stands for any run of characters (none included); both sides are in lower case.
bool WildcardMatch(std::string_view pattern, std::string_view text) {
    size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest; an empty pattern matches only empty text.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool IsLoopback(const std::string& host) {
    // Any host starting "127." counts, but of IPv6 only the literal "::1".
    return host == "localhost" || host == "::1" || host.compare(0, 4, "127.") == 0;
}

bool EntryMatches(std::string entry, const Target& t) {
    size_t sep = entry.find("://");
    if (sep != std::string::npos) {
        // The entry is already lower case, and its scheme must equal the target's exactly.
        if (entry.compare(0, sep, t.scheme) != 0)
            return false;
        entry.erase(0, sep + 3);
    }
    std::string_view host, port;
    if (!SplitAuthority(entry, &host, &port) || host.empty())
        return false;
    // An empty port or "*" accepts any target port.
    if (!port.empty() && port != "*" && port != t.port)
        return false;
    std::string pattern(host);
    // The host is non-empty here, so index 0 exists. ".corp" becomes "*.corp", matching "a.corp"
    // but not "corp" itself.
    if (pattern[0] == '.')
        pattern.insert(pattern.begin(), '*');
    return WildcardMatch(pattern, t.host);
}

}  // namespace

bool BypassesProxy(std::string_view bypassList, std::string_view address) {
    Target t;
    // An address that cannot be parsed never bypasses.
    if (!ParseTarget(address, &t))
        return false;
    bool loopbackDirect = true;
    bool bypassed = false;
    for (std::string_view raw : Split(bypassList, "; ,\t\r\n")) {
        std::string entry = ToLowerAscii(raw);
        // "<-loopback>" counts wherever it stands in the list.
        if (entry == "<-loopback>")
            loopbackDirect = false;
        else if (entry == "<local>")
            bypassed = bypassed || (t.host.find('.') == std::string::npos && t.host.find(':') == std::string::npos);
        else
            bypassed = bypassed || EntryMatches(std::move(entry), t);
    }
    return bypassed || (loopbackDirect && IsLoopback(t.host));
}

std::string ProxyFromList(std::string_view proxyList, std::string_view bypassList, std::string_view address) {
    Target t;
    if (!ParseTarget(address, &t) || (t.scheme != "http" && t.scheme != "https"))
        return std::string();
    std::string own, every, socks;
    for (std::string_view entry : Split(proxyList, "; \t\r\n")) {
        size_t eq = entry.find('=');
        size_t sep = entry.find("://");
        std::string key;
        // A key counts only when "=" comes before any "://", so a login holding "=" inside a
        // scheme-named entry is not split.
        if (eq != std::string_view::npos && (sep == std::string_view::npos || eq < sep)) {
            key = ToLowerAscii(entry.substr(0, eq));
            entry = entry.substr(eq + 1);
        }
        std::string* slot = key.empty() ? &every : key == t.scheme ? &own : key == "socks" ? &socks : nullptr;
        // Unknown keys such as "ftp=" find no slot. An entry that ProxyAddress rejects leaves its
        // slot empty, so a later entry of the same kind can fill it.
        if (slot && slot->empty())
            *slot = ProxyAddress(entry, key == "socks");
    }
    const std::string& chosen = !own.empty() ? own : !every.empty() ? every : socks;
    // The bypass list is consulted only when a proxy was found.
    if (chosen.empty() || BypassesProxy(bypassList, address))
        return std::string();
    return chosen;
}

}  // namespace platform
