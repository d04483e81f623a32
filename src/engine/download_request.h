// What a front end asks of the engine for one task: the parsed address and route, the
// target, the connections and their time-outs, the retry policy and the further options.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "engine/proxy_address.h"
#include "engine/task_options.h"
#include "engine/url.h"

namespace engine {

// The engine's receive buffer per connection.
constexpr size_t kReceiveBuffer = 20480;

// How a connection meets network failures (ShouldRetry): the window keeps trying for more
// than an hour, an unattended list gives up after a few tries.
struct RetryPolicy {
    int pauseMs = 5000;  // before each retry of a failed connection, in 10 ms steps
    // Failures in a row that brought no bytes, per connection, before it gives up; a
    // failure after bytes arrived does not count.
    int maxRetries = 999;
    // False: an attempt that failed after bringing bytes is retried at once, without the pause.
    bool pauseAfterProgress = true;
};

struct DownloadRequest {
    Url url;
    std::optional<ProxyAddress> proxy;  // the route through a proxy; nothing for direct
    std::string targetPath;             // the engine's form (platform/output_file.h)
    std::optional<std::string> referer;  // nothing: the address up to its last "/"
    // The engine holds these to its ranges when the task starts: connections 1 to 16, a
    // receive block of 1 to kReceiveBuffer bytes, no negative limit, wait or pause.
    int connections = 1;
    int speedLimit = 0;  // bytes per second for the whole task; 0: none
    int connectTimeout = 20000;
    int sendTimeout = 20000;
    int receiveTimeout = 20000;
    int stopWait = 1000;  // how long destroying the object waits for the task to end
    size_t receiveBlock = kReceiveBuffer;
    RetryPolicy retry;
    TaskOptions options;
};

}  // namespace engine
