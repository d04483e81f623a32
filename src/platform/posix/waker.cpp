/*
 * Waker over a non-blocking eventfd: Signal adds one to the counter, which makes the descriptor
 * readable for any poll watching it.
 */
#include "platform/waker.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace platform {

static_assert(std::atomic<bool>::is_always_lock_free, "Wake() runs in a signal handler");

// On failure handle_ is negative, and Signal, Drain and the destructor do nothing.
Waker::Waker() : handle_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

Waker::~Waker() {
    if (handle_ >= 0)
        close(static_cast<int>(handle_));
}

void Waker::Signal() const {
    // A counter that is full already wakes every wait, so a failed write loses nothing.
    const uint64_t one = 1;
    if (handle_ >= 0) {
        ssize_t n = write(static_cast<int>(handle_), &one, sizeof one);
        (void)n;
    }
}

void Waker::Drain() const {
    uint64_t count = 0;
    if (handle_ >= 0) {
        // Without EFD_SEMAPHORE one read takes the whole counter and resets it to zero; an empty
        // counter fails with EAGAIN instead of blocking.
        ssize_t n = read(static_cast<int>(handle_), &count, sizeof count);
        (void)n;
    }
}

bool Waker::Wait(int timeoutMs) const {
    if (woken())
        return true;
    pollfd p{static_cast<int>(handle_), POLLIN, 0};
    // A negative time-out means no limit.
    if (poll(&p, 1, timeoutMs < 0 ? -1 : timeoutMs) > 0)
        Settle();
    return woken();
}

void WaitForAny(std::initializer_list<const Waker*> wakers, int timeoutMs) {
    pollfd polls[8];
    const Waker* watched[8];
    nfds_t count = 0;
    for (const Waker* w : wakers) {
        // Null entries are skipped, and only the first eight are watched; an already woken waker
        // returns at once, before any poll.
        if (!w || count == 8)
            continue;
        if (w->woken())
            return;
        watched[count] = w;
        polls[count++] = pollfd{static_cast<int>(w->native()), POLLIN, 0};
    }
    if (poll(polls, count, timeoutMs < 0 ? -1 : timeoutMs) <= 0)
        return;
    for (nfds_t i = 0; i < count; ++i)
        if (polls[i].revents != 0)
            watched[i]->Settle();
}

const Waker& NeverWoken() {
    static const Waker never;
    return never;
}

}  // namespace platform
