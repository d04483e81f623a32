// What a front end asks of a task beyond the task record. The window passes none of it, so
// its tasks behave exactly as the record alone says; the terminal program sets what it needs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// Bytes [start, end) of the file.
struct ByteRange {
    int32_t start = 0;
    int32_t end = 0;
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
    int32_t length = 0;
    Validators validators;
    std::vector<ByteRange> done;
};

struct TaskOptions {
    // The route to the server: empty for a direct connection, otherwise a proxy address
    // (http://, socks5:// or socks5h://, with an optional user:password@).
    std::string proxy;
    // Continue the file at the target path: only the missing ranges are asked for, with
    // If-Range; an answer for another version of the file ends the task with kChanged and
    // leaves the file as it was.
    std::optional<ResumeFrom> resume;
    // A task that ends without the whole file leaves the file it created, for the front end
    // to continue later; without it the engine removes that file (never one it found).
    bool keepPartial = false;
    // A name that the resolver says does not exist ends the task at once instead of being
    // retried as a network failure.
    bool hostNotFoundIsFinal = false;
};

}  // namespace engine
