// Whether a task that began on fewer connections than it may use opens more: when the bytes
// still to come would take clearly longer, at the pace the task has shown, than new
// connections cost. A host that plainly holds a connection back (a stall after a burst, a
// crawl) gets them all at once; a transfer that is merely long gets one on trial, and the
// next only when that one raised the file's rate, since on a fast path more connections
// only share the same link and processor. Plain logic over a clock passed in.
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
// A trial connection is judged over this long at least (and twice the setup): the rate since
// it joined must beat the best that fewer connections showed over a stretch by a quarter of
// what one more could add at most (n to n + 1: by 1/(4n)). The best stretch, not the whole
// transfer, whose start was slower, nor the latest, which a busy moment of the machine may
// have slowed. A trial that paid is followed by the next, one at a time.
constexpr int64_t kGrowTrialMs = 300;
constexpr int64_t kGrowTrialGainShare = 4;
// Each connection gets at least this much of the rest. It lies beyond the receive buffer, so
// a write that the owner has in flight never crosses a split point.
constexpr int64_t kMinGrowPiece = 32 * 1024;

struct GrowInput {
    int running = 0;           // connections at work
    int maximum = 0;           // the most the task may use
    int64_t sinceMs = 0;       // when the file's bytes began to flow
    int64_t setupMs = 0;       // how long the first connection took to get there
    int64_t got = 0;           // bytes written since
    int64_t left = 0;          // bytes still to come
    int64_t recentMs = 0;      // the latest stretch of the transfer (0: none of kGrowGlanceMs yet)
    int64_t recentGot = 0;     // bytes written during it
    int64_t stalledMs = 0;     // how long no byte has come
    int64_t trialMs = -1;      // when a trial connection joined (-1: none on trial)
    int64_t trialGot = 0;      // bytes written by then
    int64_t trialPaceMs = 0;   // the fastest stretch before it (0: none; the whole transfer then)
    int64_t trialPaceGot = 0;  // bytes written during it
};

struct GrowStep {
    int add = 0;         // connections to add now
    bool trial = false;  // the one added is on trial
    bool done = false;   // the file grows no further: a trial did not pay
    bool paid = false;   // a trial was judged and paid
};

GrowStep NextGrowStep(const GrowInput& in, int64_t nowMs);

// The file's pace as the task sees it tick by tick: the latest whole stretch of at least
// kGrowGlanceMs, the fastest such stretch so far, and how long no byte has come.
class PaceWatch {
  public:
    // Bytes begin to flow at `nowMs`.
    void Start(int64_t nowMs);
    // The bytes written by `nowMs`. Fills in `recentMs` and `recentGot` when a stretch ended
    // here (zero otherwise), and `stalledMs`.
    void Note(int64_t nowMs, int64_t got, GrowInput* in);
    int64_t bestMs() const { return bestMs_; }
    int64_t bestGot() const { return bestGot_; }
    // When the latest stretch is whole, and when no byte since the last would be a stall.
    int64_t stretchEndsMs() const { return stretchMs_ + kGrowGlanceMs; }
    int64_t stallEndsMs() const { return lastGotMs_ + kGrowGlanceMs; }

  private:
    int64_t stretchMs_ = 0, stretchGot_ = 0;  // where the latest stretch began
    int64_t lastGot_ = 0, lastGotMs_ = 0;     // the bytes when they last grew, and when
    int64_t bestMs_ = 0, bestGot_ = 0;        // the fastest whole stretch (0 ms: none yet)
};

}  // namespace engine
