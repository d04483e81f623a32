// The sockets' waits, shared by every system: one blocking call on the socket and the waker's
// descriptor together, so a connection told to stop ends its wait at once, up to the
// time-out (none when 0 or less).
#pragma once

#include <chrono>
#include <optional>

#include "platform/tcp_socket.h"
#include "platform/waker.h"

namespace platform {

// waitOnce(ms) makes the system's call over the socket and the waker for at most ms (no
// limit when negative) and returns the socket's status, or nothing when the socket has no
// news (the waker's descriptor, an interrupted call or the time passed).
template <typename WaitOnce>
NetStatus WaitWoken(int timeoutMs, const Waker& stop, WaitOnce waitOnce) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (stop.woken())
            return NetStatus::kStopped;
        int left = -1;
        if (timeoutMs > 0) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (ms <= 0)
                return NetStatus::kTimedOut;
            left = static_cast<int>(ms);
        }
        if (std::optional<NetStatus> status = waitOnce(left))
            return *status;
        stop.Settle();
    }
}

}  // namespace platform
