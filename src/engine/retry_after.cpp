/*
 * Turns a Retry-After value into a capped wait, and draws jittered exponential waits from a seeded
 * splitmix64 state; each NextMs call advances that state, so the same seed and call order give the
 * same waits.
 */
#include "engine/retry_after.h"

#include <algorithm>

#include "engine/http_date.h"
#include "platform/ascii.h"

namespace engine {
namespace {

}  // namespace

std::optional<int64_t> RetryAfterMs(std::string_view value, int64_t nowUnixMs, int64_t capMs) {
    value = platform::TrimSpaces(value);
    if (value.empty())
        return std::nullopt;
    if (std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // A hostile 99999999999999999999 saturates instead of overflowing; the cap decides.
        int64_t seconds = 0;
        for (char c : value) {
            seconds = seconds * 10 + (c - '0');
            // Once the seconds exceed the cap's seconds plus one, the answer can only be capMs, so
            // returning early keeps seconds * 10 and seconds * 1000 in range.
            if (seconds > capMs / 1000 + 1)
                return capMs;
        }
        return std::min(seconds * 1000, capMs);
    }
    const auto date = ParseHttpDate(value, nowUnixMs / 1000);
    if (!date || *date * 1000 <= nowUnixMs)
        return std::nullopt;
    return std::min(*date * 1000 - nowUnixMs, capMs);
}

int64_t Backoff::NextMs(int attempt, int64_t baseMs, int64_t capMs) {
    // splitmix64: small, seedable and good enough to spread clients apart.
    state_ += 0x9E3779B97F4A7C15ull;
    uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    const double unit = static_cast<double>(z >> 11) / static_cast<double>(1ull << 53);  // [0, 1)
    const int shift = std::clamp(attempt, 0, 30);
    const double nominal = std::min(static_cast<double>(baseMs) * static_cast<double>(1ll << shift),
                                    static_cast<double>(capMs));
    // Example: attempt 2, base 1000, cap 60000: nominal 4000, spread from 3200 up to 4800.
    const double spread = nominal * (0.8 + 0.4 * unit);
    return std::clamp(static_cast<int64_t>(spread), int64_t{0}, capMs);
}

}  // namespace engine
