// Open connections kept between the tasks of one front end, so that a list of files from
// one server does not pay a connect (and a TLS handshake) per file. A connection whose last
// answer was read to its end, from a server that keeps it open, is put here when its task
// no longer needs it; the next connection to the same server and route takes it. Safe
// from any thread; a connection is used by one thread at a time, its holder's.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "platform/tls_stream.h"

namespace engine {

class ConnectionPool {
  public:
    // At most `capacity` connections wait; one that waited longer than `maxIdle` is closed
    // instead of taken (servers close idle ones after a few seconds).
    explicit ConnectionPool(size_t capacity = 8, std::chrono::milliseconds maxIdle = std::chrono::seconds(4));
    ~ConnectionPool();
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    // `key` names the server and the route (the same key takes it again).
    void Put(const std::string& key, std::unique_ptr<platform::NetStream> stream);
    // The most recently put connection for `key`, or nullptr.
    std::unique_ptr<platform::NetStream> Take(const std::string& key);
    size_t Size() const;

  private:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        std::string key;
        std::unique_ptr<platform::NetStream> stream;
        Clock::time_point since;
    };
    const size_t capacity_;
    const std::chrono::milliseconds maxIdle_;
    mutable std::mutex mutex_;
    std::deque<Entry> idle_;  // oldest first
};

}  // namespace engine
