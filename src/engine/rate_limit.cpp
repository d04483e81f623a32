/*
 * Refills the run's single token bucket by the time that has passed and turns any debt into a
 * wait. RateLimiter serializes the bucket under a mutex and reads the steady clock for each call.
 */
#include "engine/rate_limit.h"

#include <algorithm>

#include "engine/steady_time.h"

namespace engine {

// A rate below 1 becomes 1, which keeps the divisions in Take finite. The bucket starts full, with
// one second's worth of tokens.
TokenBucket::TokenBucket(int64_t bytesPerSecond, int64_t nowUs)
    : rate_(std::max<int64_t>(bytesPerSecond, 1)), tokens_(static_cast<double>(rate_)), lastUs_(nowUs) {}

int64_t TokenBucket::Take(int64_t bytes, int64_t nowUs) {
    if (nowUs > lastUs_) {
        tokens_ = std::min(static_cast<double>(rate_),
                           tokens_ + static_cast<double>(nowUs - lastUs_) * static_cast<double>(rate_) / 1e6);
        lastUs_ = nowUs;
    }
    tokens_ -= static_cast<double>(bytes);
    if (tokens_ >= 0)
        return 0;
    // The wait is the debt divided by the rate, plus one microsecond: 500 bytes owed at 1000 B/s
    // gives a wait of 500001 µs.
    return static_cast<int64_t>(-tokens_ * 1e6 / static_cast<double>(rate_)) + 1;
}

RateLimiter::RateLimiter(int64_t bytesPerSecond) : bucket_(bytesPerSecond, SteadyUs()) {}

size_t RateLimiter::ReadCap() const {
    return static_cast<size_t>(std::max<int64_t>(bucket_.rate() / 10, 1));
}

int64_t RateLimiter::Take(size_t bytes) {
    std::lock_guard lock(mutex_);
    return bucket_.Take(static_cast<int64_t>(bytes), SteadyUs());
}

}  // namespace engine
