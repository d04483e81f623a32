// What ends a wait from outside: a flag that another thread (or, natively, a signal handler)
// sets, and a descriptor that the waits watch beside their sockets in one poll, so that a
// set flag ends them at once. An eventfd natively; on Windows a loopback datagram socket
// sending to itself, so that it sits in the same select as the sockets and the wait stays
// in Winsock.
//
// Poke() wakes the waits without setting the flag: "look again" (a slot of a host was freed).
// A wait that finds the descriptor ready while the flag is clear takes the pokes away; with
// the flag set nothing is taken, so every wait on the waker ends until Clear().
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>

namespace platform {

class Waker {
  public:
    Waker();
    ~Waker();
    Waker(const Waker&) = delete;
    Waker& operator=(const Waker&) = delete;

    // Sets the flag and wakes every wait. Natively safe in a signal handler.
    void Wake() {
        flag_.store(true);
        Signal();
    }
    // Wakes the waits without setting the flag.
    void Poke() const { Signal(); }
    bool woken() const { return flag_.load(); }
    // Clears the flag and any poke that is pending. A Wake() racing with it may leave the
    // flag set: the waits look at the flag before they block.
    void Clear() {
        flag_.store(false);
        Drain();
    }

    // Waits at most timeoutMs (no limit when negative) until woken or poked; true when the
    // flag is set.
    bool Wait(int timeoutMs) const;

    // For the socket waits: the descriptor to watch for reading, and what a wait does when
    // it showed ready: takes the pokes away unless the flag is set.
    intptr_t native() const { return handle_; }
    void Settle() const {
        if (!woken())
            Drain();
    }

  private:
    void Signal() const;
    void Drain() const;

    std::atomic<bool> flag_{false};
    intptr_t handle_ = -1;
};

// Waits at most timeoutMs (no limit when negative) until any of the wakers (nullptr ones are
// left out) is woken or poked.
void WaitForAny(std::initializer_list<const Waker*> wakers, int timeoutMs);

// A waker that nobody wakes, for callers that cannot be stopped.
const Waker& NeverWoken();

}  // namespace platform
