// What a front end may ask of a task beyond the plain download. The window asks none of it,
// so its tasks behave exactly as its record says; the terminal program sets what it needs.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
// The window's figures are signed 32-bit byte counts: its tasks take no longer file.
constexpr int64_t kWindowLongestFile = INT32_MAX;

// How the answers for a file's blocks are held to the version of its first answer.
enum class Pinning {
    // Each is compared with the first answer's validators and length; the requests stay as
    // they are (the window's bytes).
    kCompare,
    // Each block request also carries If-Range, so a server whose file changed answers 200
    // with the new version; a host that answers 200 with the same version is asked plainly.
    kAskAndCompare,
    // The validators are not to be trusted (they changed while the bytes may not have): only
    // the length is held.
    kLengthOnly,
};

class ConnectionPool;
class HostBudgets;
class RateLimiter;

struct TaskOptions {
    // Continue the file at the target path: only the missing ranges are asked for, with
    // If-Range; an answer for another version of the file ends the task with kChanged and
    // leaves the file as it was.
    std::optional<ResumeFrom> resume;
    // A task that ends without the whole file leaves the file it created, for the front end
    // to continue later; without it the engine removes that file (never one it found).
    bool keepPartial = false;
    // Every answer after the first belongs to its version, or the task fails with kChanged
    // and removes what it created (unless keepPartial).
    Pinning pinning = Pinning::kCompare;
    // A longer file fails the task with kTooLarge before anything is created.
    int64_t longestFile = kWindowLongestFile;

    // Requests that fit the file. With none of these set, every block request is open-ended
    // and every connection closes after its one answer.
    //
    // Each connection gets at least this many bytes of the file: a shorter file is split
    // among fewer connections, down to one (0: the record's count for every file).
    int64_t minBytesPerConnection = 0;
    // Every file starts on one connection, and more join only when its pace shows that the
    // rest would take long (grow_rule.h): one connection serves a fast path best, a host that
    // throttles each connection still gets them all.
    bool earnConnections = false;
    // Block requests name their last byte too (bytes=a-b), so no server sends more than
    // the block.
    bool closedRanges = false;
    // Connections ask to stay open and serve the next block of the task on the same
    // connection when the server agrees (HTTP/1.1 persistent connections).
    bool keepAlive = false;
    // With keepAlive: where open connections wait for the next task to the same server.
    std::shared_ptr<ConnectionPool> pool;
    // A name that the resolver says does not exist ends the task at once instead of being
    // retried as a network failure.
    bool hostNotFoundIsFinal = false;

    // A run's shares (the terminal program's): every connection takes a slot of its host's
    // budget before it asks, and draws what it reads from the run's bandwidth cap.
    std::shared_ptr<HostBudgets> budgets;
    std::shared_ptr<RateLimiter> rateLimit;
    // Temporary answers (408, 429, 500, 502, 503, 504) that name no wait: an exponential
    // backoff from this many ms; 0 for the retry pause, which is then also the shortest wait.
    int backoffBaseMs = 0;
    // The longest wait that a Retry-After or the backoff may ask for.
    int maxWaitMs = 60000;
    // 408, 500, 502 and 504 are waited out as 503 and 429 are, instead of being final.
    bool retryServerErrors = false;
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
