/*
 * Resolves a host name and returns the raw bytes of its first IPv4 or IPv6 address in network
 * order: 4 bytes for IPv4, 16 for IPv6.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/host_address.h"

namespace platform {

NetStatus ResolveFirstAddress(const std::string& host, std::string* address) {
    if (!NetStartup())
        return NetStatus::kFailed;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    // An empty list counts as a failed lookup, the same as an error from getaddrinfo.
    if (getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0 || !list)
        return NetStatus::kResolveFailed;
    NetStatus status = NetStatus::kResolveFailed;
    // Entries of other families are skipped and the first usable one wins; when none is usable,
    // *address is left unchanged and the status stays kResolveFailed.
    for (addrinfo* a = list; a; a = a->ai_next) {
        if (a->ai_family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
            address->assign(reinterpret_cast<const char*>(&in->sin_addr), 4);
        } else if (a->ai_family == AF_INET6) {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a->ai_addr);
            address->assign(reinterpret_cast<const char*>(&in6->sin6_addr), 16);
        } else {
            continue;
        }
        status = NetStatus::kOk;
        break;
    }
    freeaddrinfo(list);
    return status;
}

}  // namespace platform
