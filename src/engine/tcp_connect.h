// The engine's way to a server: every address of its name raced (connect_race.h) over the
// platform's sockets. What runs on the connection afterwards (a proxy's handshake, TLS,
// HTTP) starts from the socket this gives.
#pragma once

#include <string>

#include "platform/tcp_socket.h"

namespace engine {

// Connects to host:port within timeoutMs for the whole race (0 or less: no limit of our
// own). kOk with *out connected; kHostNotFound or kResolveFailed from the resolver;
// kConnectFailed when every address failed; kTimedOut; kStopped.
platform::NetStatus ConnectTcp(const std::string& host,
                               int port,
                               int timeoutMs,
                               const platform::Waker& stop,
                               platform::TcpSocket* out);

}  // namespace engine
