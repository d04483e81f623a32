// The whole run's bandwidth cap (qzln-get --limit-rate): one token bucket that every
// connection of every task draws from after each read, so the sum holds whatever the number
// of connections. The bucket holds at most one second's worth: after a pause the run may
// catch up by that much, never more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace engine {

// The logic, over a clock in microseconds. Not thread-safe: RateLimiter guards it.
class TokenBucket {
  public:
    explicit TokenBucket(int64_t bytesPerSecond, int64_t nowUs = 0);
    // `bytes` were read at `nowUs`: how long the reader waits before it reads on (in µs).
    // Tokens may go into debt by one read; the wait pays it back.
    int64_t Take(int64_t bytes, int64_t nowUs);
    int64_t rate() const { return rate_; }

  private:
    const int64_t rate_;
    double tokens_;
    int64_t lastUs_;
};

class RateLimiter {
  public:
    explicit RateLimiter(int64_t bytesPerSecond);
    // The largest read worth making: a tenth of a second's worth, so no reader runs far into debt.
    size_t ReadCap() const;
    // Counts `bytes` just read: how long the reader waits before it reads on (in µs). The
    // reader waits to that deadline on its own signal, which a stop cuts short.
    int64_t Take(size_t bytes);

  private:
    std::mutex mutex_;
    TokenBucket bucket_;
};

}  // namespace engine
