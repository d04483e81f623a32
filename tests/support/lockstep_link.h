// A link whose time moves only when the test moves it, and only once the client has taken
// every byte sent so far. The client's clock reads the same time (NowUs), so what it
// measures is the link's schedule: a loaded machine slows the test down but never shows
// the client a stall or a burst that the link did not make.
//
// Answers send through Send on the server's threads; the test's thread calls Step in a loop
// while the client works. One link at a time per process (NowUs is a plain function).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <string_view>

#include "support/http_test_server.h"

namespace testsupport {

class LockstepLink {
  public:
    enum class Pace {
        kShared,     // every answer shares the rate, as on one slow line
        kPerAnswer,  // every answer gets the rate of its own, as from a host that paces each
    };
    LockstepLink(int bytesPerSecond, Pace pace, int64_t stepUs = 10000);
    ~LockstepLink();
    LockstepLink(const LockstepLink&) = delete;
    LockstepLink& operator=(const LockstepLink&) = delete;

    // The link's time, for the client's clock: starts at 0.
    static int64_t NowUs();

    // Time stays at its start until this many answers are under way together, so that the
    // first steps find them all (a loaded machine sets connections up at its own pace).
    void StartWith(size_t answers);

    // Server side: sends `bytes` as the steps allow; false when the peer went or the server
    // stops.
    bool Send(Connection& c, std::string_view bytes);

    // Test side. `taken` is what the client has taken of all answers so far, as it counts
    // it. Once every answer under way has sent its share of the step and the client has
    // taken it all, time moves on by a step and each answer gets its next share; else this
    // waits a little for that. Nothing moves while no answer is under way (a connection
    // being set up takes no time), nor, after the client dropped an answer, until a new one
    // has come beside those of the last step. An answer dropped in flight leaves bytes that
    // the client never takes: after half a second of real time without a step, the client's
    // count is taken as it stands.
    void Step(int64_t taken);

  private:
    struct Flow {
        int64_t sent = 0;       // bytes sent so far
        int64_t confirmed = 0;  // of which the client had taken all at the last step
        int64_t quota = 0;      // bytes it may send in this step
    };
    void Advance();  // under mutex_

    const int bytesPerSecond_;
    const Pace pace_;
    const int64_t stepUs_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::list<Flow> flows_;     // answers under way
    int64_t credited_ = 0;      // bytes of answers over that the client took or will take
    size_t liveAtStep_ = 0;     // answers under way at the last step
    size_t needLive_ = 0;       // after a drop: answers under way before time moves again
    std::chrono::steady_clock::time_point lastStep_;
};

}  // namespace testsupport
