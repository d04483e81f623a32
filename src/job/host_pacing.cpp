/*
 * Gives each host key its next start time under one mutex: Reserve queues a file behind that
 * host's last start or end plus a wait, and Ended records when a file finished.
 */
#include "job/host_pacing.h"

#include <algorithm>

#include "engine/url.h"

namespace job {

HostPacing::HostPacing(int64_t waitMs, bool random, uint64_t seed)
    : waitMs_(std::max<int64_t>(waitMs, 0)), random_(random), state_(seed) {}

int64_t HostPacing::NextWait() {
    if (!random_)
        return waitMs_;
    // xorshift64*: spread enough that a server sees no fixed rhythm.
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    const uint64_t z = state_ * 0x2545F4914F6CDD1Dull;
    // The top 53 bits over 2^53 give a fraction in [0, 1), so the wait lies in [0.5, 1.5) times
    // waitMs_; 1000 ms with 0.25 gives 750.
    const double unit = static_cast<double>(z >> 11) / static_cast<double>(1ull << 53);
    return static_cast<int64_t>(static_cast<double>(waitMs_) * (0.5 + unit));
}

int64_t HostPacing::Reserve(const std::string& host, int64_t nowMs) {
    std::lock_guard lock(mutex_);
    Last& last = hosts_[host];
    int64_t at = nowMs;
    if (last.any)
        at = std::max(at, std::max(last.start, last.end) + NextWait());
    last.start = at;
    last.any = true;
    return at;
}

void HostPacing::Ended(const std::string& host, int64_t nowMs) {
    std::lock_guard lock(mutex_);
    Last& last = hosts_[host];
    last.end = std::max(last.end, nowMs);
}

std::string PacingKey(const std::string& address) {
    engine::Url url;
    if (!engine::ParseUrl(address, &url))
        return std::string();
    return url.scheme + "://" + url.hostPort;
}

}  // namespace job
