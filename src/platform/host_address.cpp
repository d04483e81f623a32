// Shared by every system: sockaddr_in and sockaddr_in6 have the same layout on all of them
// (RFC 3493): the IPv4 address at byte 4, the IPv6 address at byte 8.
#include "platform/host_address.h"

#include <vector>

namespace platform {

namespace {
constexpr size_t kIpv4Offset = 4;
constexpr size_t kIpv6Offset = 8;
}  // namespace

NetStatus ResolveFirstAddress(const std::string& host, std::string* address) {
    std::vector<SocketAddress> all;
    NetStatus status = ResolveAll(host, 0, &all);
    if (status != NetStatus::kOk)
        return status;
    const SocketAddress& first = all.front();
    const unsigned char* bytes = first.bytes + (first.v6 ? kIpv6Offset : kIpv4Offset);
    address->assign(reinterpret_cast<const char*>(bytes), first.v6 ? 16 : 4);
    return NetStatus::kOk;
}

}  // namespace platform
