// The one decision after a failed attempt of a connection: try again (after how long), leave
// the work to the task's other connections, or give up. Pure logic: the caller brings the
// clock and what it knows of the task and the host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/failure.h"
#include "engine/retry_after.h"
#include "engine/task_policy.h"

namespace engine {

// 408, 429, 500, 502, 503 and 504: the server may well answer the same request later.
constexpr bool IsTemporaryStatus(int status) {
    return status == 408 || status == 429 || status == 500 || status == 502 || status == 503 || status == 504;
}

// A server that says it is at its limit for this client: 503 or 429.
constexpr bool IsRefusalStatus(int status) {
    return status == 503 || status == 429;
}

// The retry decision of a connection: a name that does not exist is final only when the
// policy says so (the window keeps retrying it as any network failure).
constexpr bool ShouldRetry(Failure f, UnknownHost unknownHost) {
    return ShouldRetry(f) && !(unknownHost == UnknownHost::kFinal && f == Failure::kHostNotFound);
}

struct RetryRules {
    int pauseMs = 5000;  // after a network failure
    bool pauseAfterProgress = true;
    int maxRetries = 999;  // failures in a row that brought nothing and count
    UnknownHost unknownHost = UnknownHost::kRetry;
    // The wait after a temporary answer that names none: 0 for the pause, which is then also
    // the shortest wait (the window's engine); else the first step of an exponential backoff.
    int backoffBaseMs = 0;
    // The longest wait a Retry-After or the backoff may ask for.
    int64_t maxWaitMs = 60000;
    // 408, 500, 502 and 504 are waited out too, or final as in the window's engine; the
    // refusals, 503 and 429, are always waited out.
    ServerErrors serverErrors = ServerErrors::kFinal;
};

struct Attempted {
    Failure failure = Failure::kNone;
    int status = 0;                         // of the answer, with kHttpStatus
    std::optional<std::string> retryAfter;  // its Retry-After, as sent
    int64_t nowUnixMs = 0;                  // for a Retry-After that is a date
    bool progressed = false;                // the attempt wrote bytes to the file
    int failuresInRow = 0;                  // counted ones before this, since the last progress
    bool hasBlock = false;                  // it serves a block that others could take over
    bool taskReceiving = false;             // another connection of its task is receiving
    bool hostServing = false;               // another connection to its host is receiving
};

struct RetryDecision {
    enum class Action { kRetry, kLeave, kGiveUp };
    Action action = Action::kGiveUp;
    int64_t waitMs = 0;   // before the next attempt, with kRetry
    bool counts = false;  // towards maxRetries
};

// Network failures are retried after the pause, temporary answers after their Retry-After or
// the backoff; a refusal while others of the task are being served leaves the block to them;
// a refusal or a failed connect while the host serves others does not count as a failure,
// since the host is alive and the work only waits its turn. Everything else is final.
RetryDecision DecideRetry(const Attempted& a, const RetryRules& rules, Backoff& backoff);

}  // namespace engine
