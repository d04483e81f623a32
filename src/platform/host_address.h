// A host's first address as raw bytes, for a proxy that is handed an address rather
// than a name (socks5://). The first one the system's resolver gives, as curl takes it.
#pragma once

#include <string>

#include "platform/tcp_socket.h"

namespace platform {

// kOk with 4 bytes (IPv4) or 16 (IPv6) in network order in *address; else ResolveAll's
// kHostNotFound or kResolveFailed. An address literal is taken as it is.
NetStatus ResolveFirstAddress(const std::string& host, std::string* address);

}  // namespace platform
