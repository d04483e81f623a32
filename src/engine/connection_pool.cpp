/*
 * Keeps idle streams keyed by server and route in a deque, oldest first, guarded by one mutex. Put
 * appends a stream and, when the pool is full, evicts the oldest one. Take first discards every
 * entry idle longer than maxIdle, whatever its key, and then hands back the newest match. Streams
 * being dropped are moved into locals declared before the lock, so they are destroyed only after
 * the lock is released.
 */
#include "engine/connection_pool.h"

#include <vector>

namespace engine {

ConnectionPool::ConnectionPool(size_t capacity, std::chrono::milliseconds maxIdle)
    : capacity_(capacity), maxIdle_(maxIdle) {}

ConnectionPool::~ConnectionPool() = default;

void ConnectionPool::Put(const std::string& key, std::unique_ptr<platform::NetStream> stream) {
    if (!stream)
        return;
    std::unique_ptr<platform::NetStream> dropped;  // closed outside the lock
    std::lock_guard lock(mutex_);
    if (capacity_ == 0)
        return;
    // At capacity the oldest entry is evicted, even when it is under another key.
    if (idle_.size() >= capacity_) {
        dropped = std::move(idle_.front().stream);
        idle_.pop_front();
    }
    idle_.push_back(Entry{key, std::move(stream), Clock::now()});
}

std::unique_ptr<platform::NetStream> ConnectionPool::Take(const std::string& key) {
    std::vector<std::unique_ptr<platform::NetStream>> stale;  // closed outside the lock
    std::unique_ptr<platform::NetStream> found;
    {
        std::lock_guard lock(mutex_);
        const Clock::time_point now = Clock::now();
        for (auto it = idle_.begin(); it != idle_.end();) {
            if (now - it->since > maxIdle_) {
                stale.push_back(std::move(it->stream));
                it = idle_.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = idle_.rbegin(); it != idle_.rend(); ++it) {
            if (it->key == key) {
                found = std::move(it->stream);
                // For a reverse iterator, std::next(it).base() is the forward iterator to the same
                // element, so this erases exactly the matched entry.
                idle_.erase(std::next(it).base());
                break;
            }
        }
    }
    return found;
}

size_t ConnectionPool::Size() const {
    std::lock_guard lock(mutex_);
    return idle_.size();
}

}  // namespace engine
