// The hosts that go direct whatever proxy is set: a no_proxy list as curl reads it. Pure
// logic, safe on any input (fuzzed directly).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace job {

class NoProxyList {
  public:
    // Entries separated by commas or spaces: "*" (every host), a host name that also
    // covers the names under it (a leading "." or "*." changes nothing), an IPv4 address with an
    // optional "/bits" prefix length, or an IPv6 address, bracketed or not. False for an
    // entry of any other form, leaving the list empty.
    bool Parse(std::string_view list);
    // Whether `host` (a name, or an address literal without brackets) goes direct.
    bool Bypasses(std::string_view host) const;

  private:
    bool Read(std::string_view list);  // into an empty list; stops at the first bad entry

    struct Net {
        uint32_t address;
        int bits;
    };
    bool all_ = false;
    std::vector<std::string> names_;  // lower case, without the leading and trailing dot
    std::vector<Net> nets_;           // IPv4
    std::vector<std::string> v6_;     // lower case
};

}  // namespace job
