// An address split at "://" and around its authority: "scheme://userinfo@host:port/path".
// The engine's address parser and the system's proxy settings both start here; each then
// reads the parts by its own rules (schemes, ports, escapes).
#pragma once

#include <algorithm>
#include <optional>
#include <string_view>

namespace platform {

struct AddressParts {
    std::optional<std::string_view> scheme;    // before "://", as written; none without "://"
    std::optional<std::string_view> userinfo;  // before the authority's last "@"
    std::string_view hostPort;                 // the authority without the userinfo
    std::string_view rest;                     // from the first of the authority's ends on
};

// `ends`: the characters that end the authority. Credentials end at its last "@", so a
// password may hold one unescaped.
constexpr AddressParts SplitAddress(std::string_view address, std::string_view ends = "/") {
    AddressParts parts;
    if (const size_t sep = address.find("://"); sep != std::string_view::npos) {
        parts.scheme = address.substr(0, sep);
        address.remove_prefix(sep + 3);
    }
    const size_t end = std::min(address.find_first_of(ends), address.size());
    std::string_view authority = address.substr(0, end);
    parts.rest = address.substr(end);
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
        parts.userinfo = authority.substr(0, at);
        authority.remove_prefix(at + 1);
    }
    parts.hostPort = authority;
    return parts;
}

}  // namespace platform
