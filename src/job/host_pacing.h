// The pause between the files of one host (qzln-get --wait, --random-wait, in wget's
// words): a file of a host starts no sooner than the wait after the previous one of that
// host started or ended, whichever is later. Files of other hosts do not wait. Times are ms
// of a steady clock; thread-safe.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace job {

class HostPacing {
  public:
    // `random`: each wait is drawn between half and one and a half times `waitMs`.
    HostPacing(int64_t waitMs, bool random, uint64_t seed);
    // When the next file of `host` may start (never before `nowMs`); from then on it counts
    // as started.
    int64_t Reserve(const std::string& host, int64_t nowMs);
    // A file of `host` ended.
    void Ended(const std::string& host, int64_t nowMs);

  private:
    struct Last {
        int64_t start = 0, end = 0;
        bool any = false;
    };
    int64_t NextWait();  // under mutex_

    const int64_t waitMs_;
    const bool random_;
    uint64_t state_;
    std::mutex mutex_;
    std::map<std::string, Last> hosts_;
};

// The key of an address's host for the pause: scheme, host and port; empty when it has none.
std::string PacingKey(const std::string& address);

}  // namespace job
