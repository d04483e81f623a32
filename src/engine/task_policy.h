// How a task asks and what it forgives. Two policies are meant, and only these two are built
// by the programs: the window's, whose every request byte is as its record says, and the
// terminal program's, which fits its requests to the file and gives up early on what no
// retry can mend. Tests start from one of them and change a field for the case at hand.
#pragma once

#include <climits>
#include <cstdint>

namespace engine {

// The window's figures are signed 32-bit byte counts: its tasks take no longer file.
constexpr int64_t kWindowLongestFile = INT32_MAX;

// How many connections a file starts on.
enum class Growth {
    kFixed,  // the record's count, fewer only for a short file (minBytesPerConnection)
    // One, and more join only when its pace shows that the rest would take long
    // (grow_rule.h): one connection serves a fast path best, a host that throttles each
    // connection still gets them all.
    kEarned,
};

// What a block request asks for.
enum class Ranges {
    kOpenEnded,  // bytes=a-: the server sends on to the end of the file
    kClosed,     // bytes=a-b: no server sends more than the block
};

// What becomes of a connection after its answer.
enum class Reuse {
    kClosePerAnswer,  // Connection: close, one answer per connection
    // Connection: keep-alive, and the next block of the task, or the next task to the same
    // server through TaskOptions::pool, goes on it when the server agrees (RFC 9112 9.3).
    kKeepAlive,
};

// A name that the resolver says does not exist.
enum class UnknownHost {
    kRetry,  // retried as any network failure
    kFinal,  // ends the task at once
};

// The answers 408, 500, 502 and 504 (503 and 429 are always waited out).
enum class ServerErrors {
    kFinal,
    kWaitOut,  // waited out as 503 and 429 are
};

// What becomes of the file a task created when it ends without the whole file. A file that
// the task found there is never removed.
enum class Partial {
    kRemove,  // a full length with zeros where nothing arrived would look like a finished file
    kKeep,    // for the front end to continue later
};

// How the answers for a file's blocks are held to the version of its first answer. An answer
// of another version fails the task with kChanged.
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

struct TaskPolicy {
    Growth growth = Growth::kFixed;
    Ranges ranges = Ranges::kOpenEnded;
    Reuse reuse = Reuse::kClosePerAnswer;
    UnknownHost unknownHost = UnknownHost::kRetry;
    ServerErrors serverErrors = ServerErrors::kFinal;
    Partial partial = Partial::kRemove;
    Pinning pinning = Pinning::kCompare;
    // A longer file fails the task with kTooLarge before anything is created.
    int64_t longestFile = kWindowLongestFile;

    // The window's: every request byte as its record says (open-ended, one answer per
    // connection), a missing name retried as the network, and what it created removed.
    static constexpr TaskPolicy Window() { return TaskPolicy(); }

    // qzln-get's: requests fitted to the file and held to its version with If-Range, a
    // missing name final, server errors waited out, and the .part left to the program.
    static constexpr TaskPolicy Terminal() {
        TaskPolicy p;
        p.growth = Growth::kEarned;
        p.ranges = Ranges::kClosed;
        p.reuse = Reuse::kKeepAlive;
        p.unknownHost = UnknownHost::kFinal;
        p.serverErrors = ServerErrors::kWaitOut;
        p.partial = Partial::kKeep;
        p.pinning = Pinning::kAskAndCompare;
        p.longestFile = INT64_MAX;
        return p;
    }

    // The last try of a file whose validators changed twice in one run: they are trusted no
    // more, and only the length holds the answers to one version.
    constexpr TaskPolicy HoldingLengthOnly() const {
        TaskPolicy p = *this;
        p.pinning = Pinning::kLengthOnly;
        return p;
    }
};

}  // namespace engine
