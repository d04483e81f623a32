/*
 * Builds and keeps the block table of a task's file: Split or SplitMissing lays the blocks out
 * afresh, then Own, SplitOff and TakeAdjacent hand blocks to connections while Advance records
 * each delivery. Each block carries its current owner's holding and the gaps it has shown, and
 * paces_ sums what each connection wrote across all its blocks. Both layout calls clear every
 * owner and pace, so they come before any of the others.
 */
#include "engine/blocks.h"

#include <algorithm>

namespace engine {

void BlockTable::Split(int64_t length, int connections, int64_t nowMs) {
    blocks_.clear();
    paces_.clear();
    // A file under kMinSplitLength, or a connection count below 1, gets one block; e.g. length
    // 100000 with 3 connections gives each 33333: [0,33333), [33333,66666), [66666,100000).
    int n = length < kMinSplitLength ? 1 : connections < 1 ? 1 : connections;
    int64_t each = length / n;
    for (int i = 0; i < n; ++i) {
        Block b;
        b.start = each * i;
        b.end = i == n - 1 ? length : each * (i + 1);
        b.next = b.start;
        b.since = b.moved = nowMs;
        blocks_.push_back(b);
    }
}

void BlockTable::SplitMissing(int64_t length, const std::vector<ByteRange>& missing, int connections, int64_t nowMs) {
    blocks_.clear();
    paces_.clear();
    auto block = [nowMs](int64_t start, int64_t end, bool done) {
        Block b;
        b.start = start;
        b.end = end;
        // A done block has next at end, so Complete() holds and FindUnserved passes it over.
        b.next = done ? end : start;
        b.started = done;
        b.since = b.moved = nowMs;
        return b;
    };
    for (const ByteRange& m : missing)
        blocks_.push_back(block(m.start, m.end, false));
    // Halving stops at as many blocks as connections, or once the largest is under 2 *
    // kMinSplitPiece; the upper half goes right after its source, keeping file order.
    while (blocks_.size() < static_cast<size_t>(connections)) {
        const std::optional<size_t> found = Largest([](const Block& b) { return int64_t{b.end} - b.start; });
        if (!found || blocks_[*found].end - blocks_[*found].start < 2 * kMinSplitPiece)
            break;
        const size_t largest = *found;
        const int64_t middle = blocks_[largest].start + (blocks_[largest].end - blocks_[largest].start) / 2;
        blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(largest) + 1,
                       block(middle, blocks_[largest].end, false));
        blocks_[largest].end = middle;
    }
    // The walk relies on `missing` being in file order: each gap before a range, and the tail
    // after the last, becomes a complete block appended behind the missing ones.
    int64_t at = 0;
    for (const ByteRange& m : missing) {
        if (m.start > at)
            blocks_.push_back(block(at, m.start, true));
        at = m.end;
    }
    if (at < length)
        blocks_.push_back(block(at, length, true));
}

std::optional<size_t> BlockTable::FindUnserved() const {
    for (size_t i = 0; i < blocks_.size(); ++i)
        if (blocks_[i].owner == 0 && !blocks_[i].Complete())
            return i;
    return std::nullopt;
}

void BlockTable::Own(size_t i, int conn, int64_t nowMs) {
    Block& b = blocks_[i];
    b.owner = conn;
    b.since = b.moved = nowMs;
    b.got = 0;
}

size_t BlockTable::SplitOff(size_t i, int64_t from, int conn, int victim, int64_t nowMs) {
    Block part;
    part.start = part.next = from;
    part.end = blocks_[i].end;
    // A taken-over rest must not be run on into by its former owner's answer.
    part.started = victim != 0;
    part.formerOwners = blocks_[i].formerOwners;
    // Only bits 1 to 63 fit the mask; other victim numbers are not recorded.
    if (victim > 0 && victim < 64)
        part.formerOwners |= uint64_t{1} << victim;
    part.longestGap = blocks_[i].longestGap;  // the server's pace, whoever fetches
    blocks_[i].end = from;
    blocks_.push_back(part);
    // Own resets got and both times, so the new owner is judged from now.
    Own(blocks_.size() - 1, conn, nowMs);
    return blocks_.size() - 1;
}

void BlockTable::Advance(size_t i, int64_t bytes, int64_t nowMs) {
    Block& b = blocks_[i];
    b.writing = false;
    // An empty write only clears writing and leaves moved alone, so the time since the last move
    // keeps growing.
    if (bytes <= 0)
        return;
    b.next += bytes;
    b.got += bytes;
    // The gap is taken before moved is updated; e.g. moved at 1000 and bytes at 1800 make
    // longestGap at least 800.
    b.longestGap = std::max(b.longestGap, nowMs - b.moved);
    b.moved = nowMs;
    // A connection's first write creates its entry, with first still -1.
    Pace& p = paces_[b.owner];
    if (p.first < 0)
        p.first = nowMs;
    p.bytes += bytes;
    p.last = nowMs;
}

std::optional<size_t> BlockTable::TakeAdjacent(size_t i, int conn, int64_t nowMs) {
    for (size_t j = 0; j < blocks_.size(); ++j) {
        Block& b = blocks_[j];
        if (j == i || b.start != blocks_[i].end || b.Complete())
            continue;
        // Only the first incomplete block starting at i's end is looked at: once any of it is in
        // hand or marked started, the answer cannot run on into it.
        if (b.started || b.next != b.start)
            return std::nullopt;
        Own(j, conn, nowMs);
        return j;
    }
    return std::nullopt;
}

std::optional<Pace> BlockTable::PaceOf(int conn) const {
    auto it = paces_.find(conn);
    if (it == paces_.end() || it->second.first < 0)
        return std::nullopt;
    return it->second;
}

bool BlockTable::OthersAtWork(int conn) const {
    for (const auto& b : blocks_)
        if (b.owner != 0 && b.owner != conn && !b.Complete())
            return true;
    return false;
}

bool BlockTable::AllComplete() const {
    for (const auto& b : blocks_)
        if (!b.Complete())
            return false;
    return true;
}

int64_t BlockTable::Written() const {
    int64_t sum = 0;
    // The complete blocks of SplitMissing count too, so the sum includes bytes from before the
    // resume.
    for (const auto& b : blocks_)
        sum += b.next - b.start;
    return sum;
}

}  // namespace engine
