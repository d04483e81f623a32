// What a front end asks of a task beyond the task record. The window passes none of it, so
// its tasks behave exactly as the record alone says; the terminal program sets what it needs.
#pragma once

#include <string>

namespace engine {

struct TaskOptions {
    // The route to the server: empty for a direct connection, otherwise a proxy address
    // (http://, socks5:// or socks5h://, with an optional user:password@).
    std::string proxy;
    // A name that the resolver says does not exist ends the task at once instead of being
    // retried as a network failure.
    bool hostNotFoundIsFinal = false;
};

}  // namespace engine
