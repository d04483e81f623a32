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
    // Requests to one host at once, across all files. On a host that allows two
    // (bench/wan_ration.sh, link held to the allowance) 2, 4, 6 and 8 all took 7.0-7.2 s
    // with 0, 3, 4 and 4 refusals: the budget learns the limit either way, so the default
    // need only leave hosts without a limit alone: 6 keeps a file's default 5 connections
    // and -j 4 lists of small files as they were, and is what browsers allow.
    int maxPerHost = 6;
};

// Applies the option; false with *error on a bad value.
bool ApplyPoliteOption(const std::string& name, const std::string& value, Politeness* p, std::string* error);

// A rate as curl and wget write it: a number of bytes per second, with an optional fraction
// and k, M or G (powers of 1024, either case). At least 1 byte per second.
bool ParseRate(const std::string& text, int64_t* bytesPerSecond);

}  // namespace cli
