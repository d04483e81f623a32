/*
 * Resolves a host and returns the raw bytes of its first address, 16 for IPv6 and 4 for IPv4, as
 * stored in the sockaddr; a status other than kOk from ResolveAll is passed back unchanged.
 */
#include <netinet/in.h>
#include <sys/socket.h>

#include <vector>

#include "platform/host_address.h"

namespace platform {

NetStatus ResolveFirstAddress(const std::string& host, std::string* address) {
    std::vector<SocketAddress> all;
    NetStatus status = ResolveAll(host, 0, &all);
    if (status != NetStatus::kOk)
        return status;
    const SocketAddress& first = all.front();
    if (first.v6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(first.bytes);
        address->assign(reinterpret_cast<const char*>(&in6->sin6_addr), 16);
    } else {
        const auto* in = reinterpret_cast<const sockaddr_in*>(first.bytes);
        address->assign(reinterpret_cast<const char*>(&in->sin_addr), 4);
    }
    return NetStatus::kOk;
}

}  // namespace platform
