// What a front end asks of a task beyond the task record. The window passes none of it, so
// its tasks behave exactly as the record alone says; the terminal program sets what it needs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class ConnectionPool;

struct TaskOptions {
    // The route to the server: empty for a direct connection, otherwise a proxy address
    // (http://, socks5:// or socks5h://, with an optional user:password@).
    std::string proxy;

    // Requests that fit the file. With none of these set, every block request is open-ended
    // and every connection closes after its one answer.
    //
    // Each connection gets at least this many bytes of the file: a shorter file is split
    // among fewer connections, down to one (0: the record's count for every file).
    int32_t minBytesPerConnection = 0;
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
};

// How many connections a file of `length` bytes is split among.
int ConnectionsFor(int32_t length, int connections, const TaskOptions& options);

}  // namespace engine
