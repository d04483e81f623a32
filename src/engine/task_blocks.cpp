// The blocks of the task's file as its connections carry them: who owns which, the
// writes into them, the run into the next block, and the hand-over of work between
// connections.
#include <algorithm>

#include "engine/block_rule.h"
#include "engine/steady_time.h"
#include "engine/task.h"

namespace engine {

// A split point lies at least this far beyond the owner's next byte, so a write that the
// owner has in flight never crosses it.
static_assert(kMinSplitPiece > static_cast<int64_t>(kReceiveBuffer));

Task::WriteResult Task::Write(int conn, size_t* block, const char* data, size_t size) {
    while (size > 0) {
        int64_t at;
        size_t take;
        {
            std::lock_guard lock(blockMutex_);
            Block& b = blocks_[*block];
            if (b.owner != conn || detached_)
                return WriteResult::kLost;
            take = std::min<size_t>(size, static_cast<size_t>(b.end - b.next));
            b.started = true;
            b.writing = true;
            at = b.next;
            b.writeEnd = at + static_cast<int64_t>(take);
        }
        if (take > 0) {
            const TargetFile::Written written = file_.WriteAt(at, data, take);
            if (written != TargetFile::Written::kOk) {
                if (written == TargetFile::Written::kDiskFull)
                    NoteFailure(Failure::kDiskFull, 0);
                std::lock_guard lock(blockMutex_);
                blocks_[*block].writing = false;
                return written == TargetFile::Written::kGivenUp ? WriteResult::kLost : WriteResult::kFileError;
            }
            done_.fetch_add(static_cast<int64_t>(take), std::memory_order_relaxed);
            speed_.fetch_add(static_cast<int64_t>(take), std::memory_order_relaxed);
            data += take;
            size -= take;
        }
        std::lock_guard lock(blockMutex_);
        blocks_.Advance(*block, static_cast<int64_t>(take), SteadyMs());
        // Queued once the table counts the bytes: the event wakes the task thread, whose
        // growth rule reads the table, and a wake that came before the count would leave
        // those bytes unseen until its next timed look.
        if (take > 0)
            Queue(TaskEvent::Data(conn, static_cast<int64_t>(take)));
        Block& b = blocks_[*block];
        if (!b.Complete())
            continue;
        b.owner = 0;
        BlocksChanged();
        // The answer runs on into the next block if nobody has begun it (a closed range: if it goes on).
        auto next = size > 0 || config_.options.policy.ranges != Ranges::kClosed
                        ? blocks_.TakeAdjacent(*block, conn, SteadyMs())
                        : std::nullopt;
        if (!next)
            return WriteResult::kBlockDone;
        *block = *next;
        Queue(TaskEvent::Block(conn, blocks_[*next].next, blocks_[*next].end, false));
    }
    return WriteResult::kMore;
}

bool Task::Claim(int conn, size_t block) {
    std::lock_guard lock(blockMutex_);
    if (block >= blocks_.size() || blocks_[block].owner != conn)
        return false;
    blocks_[block].started = true;
    return true;
}

bool Task::Owns(int conn, size_t block, int64_t* next, int64_t* end) {
    std::lock_guard lock(blockMutex_);
    if (block >= blocks_.size() || blocks_[block].owner != conn || blocks_[block].Complete())
        return false;
    *next = blocks_[block].next;
    *end = blocks_[block].end;
    return true;
}

std::optional<size_t> Task::FindWork(int conn, int64_t* next, int64_t* end) {
    std::lock_guard lock(blockMutex_);
    const int64_t now = SteadyMs();
    const Work work = Decide(blocks_, conn, now);
    auto i = Apply(blocks_, work, conn, now);
    if (i) {
        *next = blocks_[*i].next;
        *end = blocks_[*i].end;
    }
    // Its answer has nothing left to give: wake it from its wait so it can help elsewhere.
    if (work.victim != 0)
        TakeOverFrom(work.victim);
    return i;
}

void Task::TakeOverFrom(int conn) {
    std::lock_guard lock(mutex_);
    if (auto it = halts_.find(conn); it != halts_.end())
        it->second->TakeOver();
}

bool Task::WaitWhileOthersAtWork(int conn) {
    std::unique_lock lock(blockMutex_);
    const uint64_t seen = blocksChanges_;
    auto over = [&] { return stopFlag() || !blocks_.OthersAtWork(conn) || blocksChanges_ != seen; };
    if (!over()) {
        // Until a block completes or is released, or the moment the block rule could give
        // this connection work with no byte more.
        const int64_t now = SteadyMs();
        const int64_t at = NextLookMs(blocks_, conn, now);
        if (at < 0)
            blocksChanged_.wait(lock, over);
        else
            blocksChanged_.wait_for(lock, std::chrono::milliseconds(at - now), over);
    }
    // A block that another connection gave back (a trial retired, a slot refused) is work
    // too: with nobody else at work, this connection is the one left to carry it.
    return !stopFlag() && (blocks_.OthersAtWork(conn) || blocks_.FindUnserved().has_value());
}

void Task::BlocksChanged() {
    ++blocksChanges_;
    blocksChanged_.notify_all();
}

void Task::Release(int conn, size_t block) {
    std::lock_guard lock(blockMutex_);
    if (block < blocks_.size() && blocks_[block].owner == conn) {
        blocks_[block].owner = 0;
        BlocksChanged();
    }
}

int64_t Task::Reached(size_t block) {
    std::lock_guard lock(blockMutex_);
    return block < blocks_.size() ? blocks_[block].next : 0;
}

}  // namespace engine
