// Whether a task that began on fewer connections than it may use, because its file is short,
// opens more: when the bytes still to come would take clearly longer, at the pace the task
// has shown, than new connections cost. A short file on a fast link stays on its one request;
// one from a host that paces every connection gets the connections it would have had.
// Plain logic over a clock passed in.
#pragma once

#include <cstdint>

namespace engine {

// The pace is judged over at least this much of the transfer: several bursts of a throttled
// host, and short beside the seconds that the rest of a slow file takes.
constexpr int64_t kGrowJudgeMs = 500;
// A transfer that is plainly slow is judged sooner, over its latest stretch of this length:
// when the rest would take this many times longer than is worth the connections at that
// pace, a glance already tells. The latest stretch, not the whole: a host that lets a burst
// through and then holds each connection back shows itself as soon as it holds back: a
// stretch this long without a byte, once bytes have come, is plainly slow.
constexpr int64_t kGrowGlanceMs = 150;
constexpr int64_t kGrowPlainlySlow = 4;
// More connections are worth it when the rest would take longer than this, and longer than
// twice what the first connection took to reach its first byte (what a new one will take).
constexpr int64_t kGrowWorthMs = 1500;
constexpr int64_t kGrowSetupFactor = 2;
// Each connection gets at least this much of the rest. It lies beyond the receive buffer, so
// a write that the owner has in flight never crosses a split point.
constexpr int32_t kMinGrowPiece = 32 * 1024;

struct GrowInput {
    int running = 0;      // connections at work
    int maximum = 0;      // the most the task may use
    int64_t sinceMs = 0;  // when the file's bytes began to flow
    int64_t setupMs = 0;  // how long the first connection took to get there
    int64_t got = 0;      // bytes written since
    int64_t left = 0;     // bytes still to come
    int64_t recentMs = 0;   // the latest stretch of the transfer (0: none of kGrowGlanceMs yet)
    int64_t recentGot = 0;  // bytes written during it
    int64_t stalledMs = 0;  // how long no byte has come
};

// How many connections to add now; 0 while it is too early to judge or not worth it.
int ConnectionsToAdd(const GrowInput& in, int64_t nowMs);

}  // namespace engine
