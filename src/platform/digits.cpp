/*
 * Parses plain decimal numbers under a digit limit and a value bound, and ports on top of that.
 */
#include "platform/digits.h"

namespace platform {

bool ParseDigits(std::string_view s, size_t maxDigits, int64_t max, int64_t* out) {
    if (s.empty() || s.size() > maxDigits)
        return false;
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        const int digit = c - '0';
        // Example with max 65535: after 6553, digit 6 gives (65535 - 6) / 10 = 6552, and 6553 >
        // 6552, so it is rejected before multiplying.
        if (max - digit < 0 || v > (max - digit) / 10)
            return false;  // beyond `max`, checked before it could overflow
        v = v * 10 + digit;
    }
    *out = v;
    return true;
}

bool ParsePort(std::string_view s, int* port) {
    int64_t v = 0;
    // Rejects 0 (and "00"), which the digits alone allow.
    if (!ParseDigits(s, 5, 65535, &v) || v < 1)
        return false;
    *port = static_cast<int>(v);
    return true;
}

}  // namespace platform
