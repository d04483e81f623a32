/*
 * Reads a no_proxy list into a catch-all flag, host names, IPv4 networks and IPv6 literals, then
 * matches a host by its form: IPv4 against networks, anything with a colon by exact text, and
 * names by suffix.
 */
#include "job/no_proxy.h"

#include <algorithm>

#include "platform/ascii.h"
#include "platform/digits.h"

namespace job {
namespace {

// Dotted decimal, four parts of 0 to 255.
bool ParseIpv4(std::string_view s, uint32_t* out) {
    uint32_t value = 0;
    int parts = 0;
    size_t i = 0;
    while (parts < 4) {
        size_t start = i;
        int part = 0;
        // At most three digits per part, so "0001.2.3.4" stops after "000" and then fails on the
        // missing dot.
        while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - start < 3)
            part = part * 10 + (s[i++] - '0');
        if (i == start || part > 255)
            return false;
        value = value << 8 | static_cast<uint32_t>(part);
        // A dot is needed after each of the first three parts; one after the fourth is left over
        // and fails the length check below.
        if (++parts < 4 && (i >= s.size() || s[i++] != '.'))
            return false;
    }
    if (i != s.size())
        return false;
    *out = value;
    return true;
}

bool LooksIpv6(std::string_view s) {
    // A loose shape test: any colon with only hex digits, colons and dots passes, so "abc:" counts
    // too.
    return s.find(':') != std::string_view::npos &&
           std::all_of(s.begin(), s.end(), [](char c) { return platform::IsHexDigit(c) || c == ':' || c == '.'; });
}

}  // namespace

bool NoProxyList::Parse(std::string_view list) {
    *this = NoProxyList();
    NoProxyList read;
    if (!read.Read(list))
        return false;
    *this = std::move(read);
    return true;
}

bool NoProxyList::Read(std::string_view list) {
    size_t i = 0;
    while (i < list.size()) {
        if (list[i] == ',' || list[i] == ' ' || list[i] == '\t') {
            ++i;
            continue;
        }
        size_t end = list.find_first_of(", \t", i);
        std::string_view entry = list.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
        i += entry.size();
        if (entry == "*") {
            all_ = true;
            continue;
        }
        if (entry.front() == '[') {
            if (entry.size() < 3 || entry.back() != ']')
                return false;
            entry = entry.substr(1, entry.size() - 2);
            if (!LooksIpv6(entry))
                return false;
        }
        if (LooksIpv6(entry)) {
            v6_.push_back(platform::ToLowerAscii(entry));
            continue;
        }
        size_t slash = entry.find('/');
        uint32_t address = 0;
        // With no slash, substr(0, npos) takes the whole entry, which becomes a single address of
        // 32 bits.
        if (ParseIpv4(entry.substr(0, slash), &address)) {
            int bits = 32;
            if (slash != std::string_view::npos) {
                int64_t prefix = 0;
                if (!platform::ParseDigits(entry.substr(slash + 1), 2, 32, &prefix))
                    return false;
                bits = static_cast<int>(prefix);
            }
            nets_.push_back({address, bits});
            continue;
        }
        // "*.example.com", as many write it, means what ".example.com" does.
        if (entry.size() > 2 && entry[0] == '*' && entry[1] == '.')
            entry.remove_prefix(1);
        if (!std::all_of(entry.begin(), entry.end(), platform::IsHostNameChar))
            return false;
        // ".example.com" and "example.com" are stored alike; an entry of dots alone fails.
        while (!entry.empty() && entry.front() == '.')
            entry.remove_prefix(1);
        while (!entry.empty() && entry.back() == '.')
            entry.remove_suffix(1);
        if (entry.empty())
            return false;
        names_.push_back(platform::ToLowerAscii(entry));
    }
    return true;
}

bool NoProxyList::Bypasses(std::string_view host) const {
    if (all_)
        return true;
    std::string h = platform::ToLowerAscii(host);
    // Brackets and trailing dots go, so "[::1]" and "example.com." meet entries stored without
    // them.
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']')
        h = h.substr(1, h.size() - 2);
    while (!h.empty() && h.back() == '.')
        h.pop_back();
    if (h.empty())
        return false;
    uint32_t address = 0;
    if (ParseIpv4(h, &address)) {
        for (const Net& n : nets_) {
            uint32_t mask = n.bits == 0 ? 0 : ~uint32_t{0} << (32 - n.bits);
            if ((address & mask) == (n.address & mask))
                return true;
        }
        return false;
    }
    if (h.find(':') != std::string::npos)
        return std::find(v6_.begin(), v6_.end(), h) != v6_.end();
    // A name is covered by an entry equal to it or to one of its parent domains.
    for (const std::string& n : names_) {
        if (h == n)
            return true;
        // The dot check lets "a.example.com" match "example.com" but not "notexample.com".
        if (h.size() > n.size() && h.compare(h.size() - n.size(), n.size(), n) == 0 &&
            h[h.size() - n.size() - 1] == '.')
            return true;
    }
    return false;
}

}  // namespace job
