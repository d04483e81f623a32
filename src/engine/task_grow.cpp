// The task's connections beyond its first: those of the split made when the length became
// known, and those a short file gets later when its transfer proves slow.
#include <algorithm>
#include <utility>
#include <vector>

#include "engine/grow_rule.h"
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
    if (!mayGrow_.load(std::memory_order_relaxed))
        return;
    std::vector<std::pair<int, size_t>> added;
    {
        std::lock_guard lock(blockMutex_);
        if (!mayGrow_ || stopFlag())
            return;
        GrowInput in;
        in.running = RunningConnections();
        in.maximum = config_.connections;
        in.sinceMs = lengthMs_;
        in.setupMs = lengthMs_ - startMs_;
        in.got = blocks_.Written();
        in.left = length_ - in.got;
        // Under the run's own bandwidth cap, connections wait for it: a pause or a slow
        // stretch then says nothing of the host, so only the half-second rule judges.
        const bool capped = config_.options.rateLimit != nullptr;
        pace_.Note(nowMs, in.got, &in);
        if (capped)
            in.stalledMs = in.recentMs = in.recentGot = 0;
        in.trialMs = trialMs_;
        in.trialGot = trialGot_;
        in.trialPaceMs = trialPaceMs_;
        in.trialPaceGot = trialPaceGot_;
        const GrowStep step = NextGrowStep(in, nowMs);
        if (step.done) {
            mayGrow_ = false;
            // It did not pay: its part goes back to the first connection, which carries on
            // alone as it would have.
            std::lock_guard inner(mutex_);
            if (auto it = halts_.find(trialConn_); it != halts_.end())
                it->second->Retire();
        }
        const int add = step.add;
        if (add <= 0)
            return;
        // A trial leaves the task free to grow on once it has paid.
        mayGrow_ = step.trial;
        trialMs_ = step.trial ? nowMs : -1;
        trialGot_ = in.got;
        trialPaceMs_ = pace_.bestMs();
        trialPaceGot_ = pace_.bestGot();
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
            trialConn_ = added.front().first;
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
