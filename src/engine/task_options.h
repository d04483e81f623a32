// What a front end may ask of a task beyond the plain download: how it behaves (its policy),
// where it continues from, and the shares and sizes of a run. The window asks none of it, so
// its tasks behave exactly as its record says; the terminal program sets what it needs.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/task_policy.h"

namespace engine {

// Bytes [start, end) of the file.
struct ByteRange {
    int64_t start = 0;
    int64_t end = 0;
    bool operator==(const ByteRange& o) const { return start == o.start && end == o.end; }
};

// The server's validators of the file (RFC 9110 section 8.8); empty when it gave none.
struct Validators {
    std::string etag;
    std::string lastModified;
};

// A file that an earlier run began at the target path: its length, the validators the
// server gave then, and the ranges already written there.
struct ResumeFrom {
    int64_t length = 0;
    Validators validators;
    std::vector<ByteRange> done;
};

class ConnectionPool;
class HostBudgets;
class RateLimiter;

struct TaskOptions {
    // Continue the file at the target path: only the missing ranges are asked for, with
    // If-Range; an answer for another version of the file ends the task with kChanged and
    // leaves the file as it was.
    std::optional<ResumeFrom> resume;
    // How the task asks and what it forgives: the window's unless a front end says otherwise.
    TaskPolicy policy = TaskPolicy::Window();

    // Each connection gets at least this many bytes of the file: a shorter file is split
    // among fewer connections, down to one (0: the record's count for every file).
    int64_t minBytesPerConnection = 0;
    // With Reuse::kKeepAlive: where open connections wait for the next task to the same server.
    std::shared_ptr<ConnectionPool> pool;

    // A run's shares (the terminal program's): every connection takes a slot of its host's
    // budget before it asks, and draws what it reads from the run's bandwidth cap.
    std::shared_ptr<HostBudgets> budgets;
    std::shared_ptr<RateLimiter> rateLimit;
    // Temporary answers (408, 429, 500, 502, 503, 504) that name no wait: an exponential
    // backoff from this many ms; 0 for the retry pause, which is then also the shortest wait.
    int backoffBaseMs = 0;
    // The longest wait that a Retry-After or the backoff may ask for.
    int maxWaitMs = 60000;
    // The file's data starts on its way to the disk each time this many more bytes were
    // written, while the transfer goes on, so that a flush at the end waits only for the
    // tail (0: when the system decides).
    int64_t writebackBytes = 0;
    // Reads grow while the socket keeps them full, up to this many bytes shared among the
    // task's running connections (0: every read is the task record's receive block).
    size_t mostPerRead = 0;
};

// How many connections a file of `length` bytes is split among.
int ConnectionsFor(int64_t length, int connections, const TaskOptions& options);

}  // namespace engine
