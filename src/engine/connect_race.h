// The connect race of RFC 8305 ("happy eyeballs"), as plain logic: every address of a name,
// the families interleaved, a new attempt every 250 ms (at once when one fails), the first
// connect to complete wins. The sockets and the clock come from outside, so that the race
// runs on real sockets in the engine and on a script in the tests.
//
// Runs on the calling thread (a connection's worker).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/tcp_socket.h"

namespace engine {

// RFC 8305 section 5 recommends 250 ms between attempts.
constexpr int kAttemptDelayMs = 250;

// The addresses reordered so that the families alternate, starting with the family of the
// resolver's first choice and keeping the resolver's order within each family (RFC 8305
// section 4).
std::vector<platform::SocketAddress> InterleaveFamilies(const std::vector<platform::SocketAddress>& addresses);

// The attempts of one race, numbered 0 .. count-1 in the order they are to start.
class ConnectAttempts {
  public:
    virtual ~ConnectAttempts() = default;
    // Starts attempt i; false when it failed at once.
    virtual bool Start(size_t i) = 0;
    // Waits at most waitMs (no limit when negative) for any of the `pending` attempts to
    // finish or the race's `stop` to be woken; states[k] tells where pending[k] stands
    // afterwards.
    virtual void Wait(const std::vector<size_t>& pending, int waitMs, platform::ConnectState* states) = 0;
};

struct RaceResult {
    // kOk with the winner, kConnectFailed when every attempt failed, kTimedOut, kStopped.
    platform::NetStatus status = platform::NetStatus::kConnectFailed;
    size_t winner = 0;
};

// Races `count` attempts within timeoutMs (0 or less: no limit of our own), until `stop` is
// woken (the attempts' waits watch it too). nowMs is a monotonic clock in milliseconds. The attempts
// that did not win are left to the caller to close.
RaceResult RaceConnects(size_t count,
                        int timeoutMs,
                        const platform::Waker& stop,
                        ConnectAttempts& attempts,
                        const std::function<int64_t()>& nowMs);

}  // namespace engine
