// The blocks of a task's file and which connection serves each. Not thread-safe: the
// task guards it with its lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "engine/task_options.h"

namespace engine {

// Files shorter than this are fetched by the first connection alone.
constexpr int64_t kMinSplitLength = 20480;
// A served block is halved for an idle connection only when each half is at least this.
constexpr int64_t kMinSplitPiece = 128 * 1024;

struct Block {
    int64_t start = 0;
    int64_t end = 0;       // one past the last byte
    int64_t next = 0;      // the next byte to write; the block is complete at `end`
    int owner = 0;         // the connection serving it, 0 for none
    bool started = false;  // bytes of it are in hand: no longer for another to take over
    bool writing = false;  // its owner is writing a piece of it right now
    int64_t writeEnd = 0;  // ... up to here: no split point may fall before it
    // What its owner delivered, for the block rule; times in ms of a steady clock.
    int64_t since = 0;       // when the owner got it
    int64_t moved = 0;       // when it last moved (`since` until then)
    int64_t got = 0;         // bytes the owner wrote since `since`
    int64_t longestGap = 0;  // the longest wait between two moves that ended, under any owner
    // Bit n: connection n lost this block (or the one it was split from) to a takeover and
    // may not take it back. Connections are numbered from 1 and at most 16.
    uint64_t formerOwners = 0;
    bool Complete() const { return next >= end; }
};

// What a connection delivered over all its blocks: its own pace, which it may hold against
// a slower owner's.
struct Pace {
    int64_t bytes = 0;
    int64_t first = -1;  // when it delivered its first bytes
    int64_t last = 0;    // ... and its latest
};

class BlockTable {
  public:
    // Blocks of equal length, the last also taking the remainder; one block for a short file.
    // Their delivery is counted from `nowMs`.
    void Split(int64_t length, int connections, int64_t nowMs = 0);
    // A file begun before: the missing ranges first, in file order, the largest halved while
    // there are fewer than `connections` and both halves are worth a connection of their
    // own; then the rest of the file as complete blocks.
    void SplitMissing(int64_t length, const std::vector<ByteRange>& missing, int connections, int64_t nowMs);
    size_t size() const { return blocks_.size(); }
    Block& operator[](size_t i) { return blocks_[i]; }
    const Block& operator[](size_t i) const { return blocks_[i]; }

    // The first block with the most bytes by `measure(block)`; blocks it gives 0 or less
    // are passed over. Nothing when none is left.
    template <typename Measure>
    std::optional<size_t> Largest(Measure measure) const {
        std::optional<size_t> best;
        int64_t most = 0;
        for (size_t i = 0; i < blocks_.size(); ++i) {
            const int64_t m = measure(blocks_[i]);
            if (m > most) {
                best = i;
                most = m;
            }
        }
        return best;
    }

    // The first incomplete block that no connection serves.
    std::optional<size_t> FindUnserved() const;
    // `conn` serves block `i` from now on.
    void Own(size_t i, int conn, int64_t nowMs);
    // Block `i` from `from` to its end becomes a block of its own, served by `conn`; block
    // `i` ends there. `victim` names an owner whose answer is of no more use (0 for a share,
    // which leaves the owner its first part).
    size_t SplitOff(size_t i, int64_t from, int conn, int victim, int64_t nowMs);
    // The owner of block `i` wrote `bytes` more of it.
    void Advance(size_t i, int64_t bytes, int64_t nowMs);
    // The block that starts where `i` ends, when the answer that filled `i` can run on into
    // it: nothing of it received yet. Its former owner, if any, loses it (and finds out on
    // its next write).
    std::optional<size_t> TakeAdjacent(size_t i, int conn, int64_t nowMs);
    // A connection's pace over all it delivered; none before its first bytes.
    std::optional<Pace> PaceOf(int conn) const;
    // Whether a block is still being fetched by a connection other than `conn`.
    bool OthersAtWork(int conn) const;
    bool AllComplete() const;
    int64_t Written() const;

  private:
    std::vector<Block> blocks_;
    std::map<int, Pace> paces_;
};

}  // namespace engine
