/*
 * Keeps the set of paths that jobs hold under one mutex: Claim blocks until a path is free,
 * ClaimFree picks a name neither held nor on disk, and Release drops a path and wakes the waiters.
 */
#include "job/name_claims.h"

#include "engine/naming.h"
#include "platform/file_system.h"

namespace job {

void NameClaims::Claim(const std::string& path) {
    std::unique_lock lock(mutex_);
    // Every waiter wakes on each release and rechecks only its own path.
    released_.wait(lock, [&] { return held_.count(path) == 0; });
    held_.insert(path);
}

bool NameClaims::ClaimFree(const std::string& folder, const std::string& name, std::string* freePath) {
    std::lock_guard lock(mutex_);
    auto taken = [&](const std::string& n) {
        std::string p = platform::JoinPath(folder, n);
        return held_.count(p) != 0 || platform::PathTaken(p);
    };
    std::string free = name;
    // FindFreeName is consulted only when the plain name is taken.
    if (taken(free) && !engine::FindFreeName(name, taken, &free))
        return false;
    *freePath = platform::JoinPath(folder, free);
    held_.insert(*freePath);
    return true;
}

void NameClaims::Release(const std::string& path) {
    {
        std::lock_guard lock(mutex_);
        held_.erase(path);
    }
    released_.notify_all();
}

}  // namespace job
