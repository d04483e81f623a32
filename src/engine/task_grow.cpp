// The task's connections beyond its first: those of the split made when the length became
// known, and those a short file gets later when its transfer proves slow.
#include <algorithm>
#include <utility>
#include <vector>

#include "engine/task.h"

namespace engine {

void Task::StartFurtherWorkers(size_t splitCount, int64_t nowMs) {
    // One further connection per block of the split (blocks added later by sharing out
    // work come with their connection).
    for (size_t i = 1; i < splitCount; ++i) {
        int id;
        {
            std::lock_guard lock(mutex_);
            id = nextConn_++;
        }
        {
            std::lock_guard lock(blockMutex_);
            if (blocks_[i].owner != 0 || blocks_[i].started)
                continue;
            blocks_.Own(i, id, nowMs);
        }
        StartOrFree(id, i);
    }
}

void Task::StartOrFree(int id, size_t block) {
    if (StartWorker(id, block))
        return;
    // Left for a connection that runs out of work.
    std::lock_guard lock(blockMutex_);
    if (blocks_[block].owner == id)
        blocks_[block].owner = 0;
}

void Task::Grow(int64_t nowMs) {
    std::vector<std::pair<int, size_t>> added;
    {
        std::lock_guard lock(blockMutex_);
        if (!growth_.Growing() || stopFlag())
            return;
        const int64_t got = blocks_.Written();
        const GrowthTrial::Step step = growth_.Next(RunningConnections(), config_.connections, got, length_ - got,
                                                    config_.options.rateLimit != nullptr, nowMs);
        if (step.retire != 0) {
            std::lock_guard inner(mutex_);
            if (auto it = halts_.find(step.retire); it != halts_.end())
                it->second->Retire();
            BlocksChanged();  // it may be waiting for work: it leaves instead
        }
        const int add = step.add;
        if (add <= 0)
            return;
        // The block with the most left is cut into equal parts: its owner keeps the first.
        const std::optional<size_t> most = blocks_.Largest([](const Block& b) { return int64_t{b.end} - b.next; });
        if (!most)
            return;
        const size_t largest = *most;
        // Past the owner's write in flight: a large read's may reach beyond a piece.
        const Block& b = blocks_[largest];
        const int64_t from = b.writing ? std::max(b.next, b.writeEnd) : b.next;
        const int64_t left = b.end - from;
        if (left <= add)
            return;
        for (int k = add; k >= 1; --k) {
            int id;
            {
                std::lock_guard inner(mutex_);
                id = nextConn_++;
            }
            const auto at = static_cast<int64_t>(from + left * k / (add + 1));
            added.emplace_back(id, blocks_.SplitOff(largest, at, id, 0, nowMs));
        }
        if (step.trial)
            growth_.OnTrial(added.front().first);
        // The owner asks again, for its part alone, beside the new requests: a host that lets
        // each request start with a burst then gives every part its burst at once, and none
        // is left behind on an old request whose burst is spent.
        if (const int owner = blocks_[largest].owner; owner != 0)
            TakeOverFrom(owner);
    }
    for (const auto& [id, block] : added)
        StartOrFree(id, block);
}

}  // namespace engine
