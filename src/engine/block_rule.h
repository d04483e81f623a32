// Which work a connection with nothing left to serve takes up next: a block nobody serves, a
// share of a large one, or the rest of a block whose owner has stalled or is far slower than
// the taker. Plain logic over the block table and a clock passed in; the task calls it under
// its block lock.
//
// A takeover drops the owner's answer, so it is decided on what the owner delivered over a
// window long enough for its pace, never on one gap: throttled hosts and long routes deliver
// in bursts with gaps between them, and a rule that fired on a gap would pass a block from
// connection to connection, each dropping what it had, without end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/blocks.h"

namespace engine {

// An owner that delivered nothing for this long, and for twice the longest wait its block has
// shown between bytes, has stalled.
constexpr int64_t kStallMs = 1300;
// A pace is judged over at least this long of an owner's holding: longer than the gaps of a
// throttled host (nginx's limit_rate sends a second's worth at a time). It is also the new
// owner's fair chance: a block taken over is not taken again sooner.
constexpr int64_t kPaceWindowMs = 3000;
// Far slower: under a quarter of the taker's own pace, which it showed over at least
// kMinPaceSpanMs.
constexpr int64_t kSlowFactor = 4;
constexpr int64_t kMinPaceSpanMs = 500;

struct Work {
    enum class Kind { kNone, kUnserved, kShare, kTakeOver };
    Kind kind = Kind::kNone;
    size_t block = 0;  // the block taken up, or the one a part is split from
    int64_t from = 0;  // share and takeover: where the new block starts
    int victim = 0;    // takeover: the owner whose answer is of no more use
};

Work Decide(const BlockTable& table, int conn, int64_t nowMs);
// The next moment at which Decide may answer otherwise for `conn` with no byte more and no
// block changed: an owner's stall or its fair chance running out, or its pace falling far
// enough behind the taker's; -1 when time alone changes nothing.
int64_t NextLookMs(const BlockTable& table, int conn, int64_t nowMs);
// Carries a decision out; the block that `conn` serves from now on.
std::optional<size_t> Apply(BlockTable& table, const Work& work, int conn, int64_t nowMs);

}  // namespace engine
