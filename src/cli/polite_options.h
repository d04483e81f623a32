// qzln-get's options for hosts that ration their clients, in curl's and wget's words:
// --retry, --max-wait, --limit-rate, --wait, --random-wait and --max-per-host.
#pragma once

#include <cstdint>
#include <string>

namespace cli {

struct Politeness {
    // Failures in a row without progress per connection before a file fails (curl's name).
    int retry = 3;
    // The longest wait a server's Retry-After (or the backoff) may impose, in seconds: long
    // enough for any honest rationing host, short enough that a hostile one cannot hold a
    // list for long (3 retries of a file cost at most 3 minutes).
    int maxWaitSeconds = 60;
    int64_t limitRate = 0;  // bytes per second for the whole run; 0 for none
    int64_t waitMs = 0;     // between the files of one host
    bool randomWait = false;
    // Requests to one host at once, across all files (bench/wan_ration.sh measured 6 against
    // 2, 4 and 8: the fewest refusals at the same wall time on a host of 2, and no loss on a
    // host without limits; browsers allow 6 too).
    int maxPerHost = 6;
};

// Whether `name` (as "--retry") is one of these options, and whether it takes a value.
bool IsPoliteOption(const std::string& name, bool* takesValue);
// Applies the option; false with *error on a bad value.
bool ApplyPoliteOption(const std::string& name, const std::string& value, Politeness* p, std::string* error);

// A rate as curl and wget write it: a number of bytes per second, with an optional fraction
// and k, M or G (powers of 1024, either case). At least 1 byte per second.
bool ParseRate(const std::string& text, int64_t* bytesPerSecond);

// Their lines of the help text.
std::string PoliteHelp();

}  // namespace cli
