#include "engine/block_rule.h"

#include <algorithm>

namespace engine {
namespace {

bool Stalled(const Block& b, int64_t nowMs) {
    if (b.formerOwners != 0 && nowMs - b.since < kPaceWindowMs)
        return false;  // its new owner's fair chance
    return nowMs - b.moved >= std::max(kStallMs, 2 * b.longestGap);
}

// The owner has held the block for a window long enough to judge its pace, and at that
// pace would need longer than that window again for the rest, while the taker has shown a
// pace more than kSlowFactor times the owner's.
bool FarSlower(const Block& b, const std::optional<Pace>& taker, int64_t nowMs) {
    const int64_t held = nowMs - b.since;
    if (!taker || held < kPaceWindowMs)
        return false;
    const int64_t span = taker->last - taker->first;
    if (span < kMinPaceSpanMs)
        return false;
    // Rates in bytes per held ms, compared cross-multiplied to stay in integers.
    const int64_t left = b.end - b.next;
    const bool slower = int64_t{b.got} * kSlowFactor * span < taker->bytes * held;
    const bool worthIt = left * held > int64_t{b.got} * kPaceWindowMs;
    return slower && worthIt;
}

}  // namespace

Work Decide(const BlockTable& table, int conn, int64_t nowMs) {
    Work w;
    if (auto i = table.FindUnserved()) {
        w.kind = Work::Kind::kUnserved;
        w.block = *i;
        return w;
    }
    const std::optional<Pace> pace = table.PaceOf(conn);
    // Another connection's block with the most left to fetch.
    const std::optional<size_t> largest =
        table.Largest([conn](const Block& b) { return b.owner == 0 || b.owner == conn ? 0 : int64_t{b.end} - b.next; });
    const int64_t largestLeft = largest ? table[*largest].end - table[*largest].next : 0;
    size_t taken = table.size();
    int64_t takenLeft = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        const Block& b = table[i];
        const int64_t left = b.end - b.next;
        if (b.owner == 0 || b.owner == conn || left <= 0)
            continue;
        // Never back to a connection it was taken from, and never in the middle of a write.
        const bool former = conn > 0 && conn < 64 && (b.formerOwners >> conn & 1) != 0;
        if (b.writing || former || left <= takenLeft)
            continue;
        if (Stalled(b, nowMs) || FarSlower(b, pace, nowMs)) {
            taken = i;
            takenLeft = left;
        }
    }
    // Room for two: the owner keeps the first half and goes on; never a split inside the
    // owner's write in flight (a large read's can reach beyond the half).
    int64_t half = 0;
    if (largest && largestLeft >= 2 * kMinSplitPiece) {
        const Block& b = table[*largest];
        half = std::max(b.next + largestLeft / 2, b.writing ? b.writeEnd : 0);
        if (half >= b.end)
            half = 0;
    }
    if (half > 0) {
        w.kind = Work::Kind::kShare;
        w.block = *largest;
        w.from = half;
    } else if (taken < table.size()) {
        w.kind = Work::Kind::kTakeOver;
        w.block = taken;
        w.from = table[taken].next;
        w.victim = table[taken].owner;
    }
    return w;
}

int64_t NextLookMs(const BlockTable& table, int conn, int64_t nowMs) {
    const std::optional<Pace> pace = table.PaceOf(conn);
    const int64_t span = pace ? pace->last - pace->first : 0;
    int64_t next = -1;
    // A moment already passed (a block that is stalled but in the middle of a write) is
    // looked at again next millisecond.
    auto consider = [&](int64_t at) {
        at = std::max(at, nowMs + 1);
        if (next < 0 || at < next)
            next = at;
    };
    for (size_t i = 0; i < table.size(); ++i) {
        const Block& b = table[i];
        const int64_t left = b.end - b.next;
        const bool former = conn > 0 && conn < 64 && (b.formerOwners >> conn & 1) != 0;
        if (b.owner == 0 || b.owner == conn || left <= 0 || former)
            continue;
        int64_t stalled = b.moved + std::max(kStallMs, 2 * b.longestGap);
        if (b.formerOwners != 0)
            stalled = std::max(stalled, b.since + kPaceWindowMs);
        consider(stalled);
        // FarSlower holds once the owner's holding reaches each of its three bounds.
        if (span >= kMinPaceSpanMs && pace->bytes > 0) {
            int64_t held = kPaceWindowMs;
            held = std::max(held, b.got * kSlowFactor * span / pace->bytes + 1);
            held = std::max(held, b.got * kPaceWindowMs / left + 1);
            consider(b.since + held);
        }
    }
    return next;
}

std::optional<size_t> Apply(BlockTable& table, const Work& work, int conn, int64_t nowMs) {
    switch (work.kind) {
        case Work::Kind::kNone:
            return std::nullopt;
        case Work::Kind::kUnserved:
            table.Own(work.block, conn, nowMs);
            return work.block;
        case Work::Kind::kShare:
            return table.SplitOff(work.block, work.from, conn, 0, nowMs);
        case Work::Kind::kTakeOver:
            return table.SplitOff(work.block, work.from, conn, work.victim, nowMs);
    }
    return std::nullopt;
}

}  // namespace engine
