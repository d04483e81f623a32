// Waiting when told: an answer's Retry-After (RFC 9110 section 10.2.3) as a capped wait,
// and the backoff used when an answer names no time. Pure logic.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

// How long `value` asks to wait, at most `capMs`: delay-seconds, or an HTTP-date against
// `nowUnixMs`. Nothing when it is malformed or names a time that has passed, so that the
// caller backs off on its own.
std::optional<int64_t> RetryAfterMs(std::string_view value, int64_t nowUnixMs, int64_t capMs);

// Waits for temporary answers without a time: base, 2 base, 4 base, ... at most the cap,
// each spread by up to a fifth either way so that clients refused together do not all come
// back together. Seeded, so a test can replay it.
class Backoff {
  public:
    explicit Backoff(uint64_t seed) : state_(seed) {}
    // `attempt` counts the waits before this one, from 0.
    int64_t NextMs(int attempt, int64_t baseMs, int64_t capMs);

  private:
    uint64_t state_;
};

}  // namespace engine
