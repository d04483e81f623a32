// The events of a task on their way from its connections' threads to the task's thread,
// which hands them to the observer in the order they happened.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/lock.h"

namespace engine {

class TaskObserver;

struct TaskEvent {
    enum class Kind {
        kConnectionStarted,
        kBlockTaken,      // a: start, b: end of the block; first: the connection's first
        kLength,          // a: the file's length
        kData,            // a: bytes just written
        kConnectionEnded  // a: offset its last block reached; failed: it gave up or was stopped
    };
    Kind kind;
    int conn = 0;
    int64_t a = 0, b = 0;
    bool first = false;
    bool failed = false;

    static TaskEvent Started(int conn) { return {Kind::kConnectionStarted, conn}; }
    static TaskEvent Block(int conn, int64_t start, int64_t end, bool first) {
        return {Kind::kBlockTaken, conn, start, end, first};
    }
    static TaskEvent Length(int conn, int64_t length) { return {Kind::kLength, conn, length}; }
    static TaskEvent Data(int conn, int64_t bytes) { return {Kind::kData, conn, bytes}; }
    static TaskEvent Ended(int conn, int64_t reached, bool failed) {
        return {Kind::kConnectionEnded, conn, reached, 0, false, failed};
    }
    void DeliverTo(TaskObserver& observer) const;
};

class TaskEvents {
  public:
    void Push(const TaskEvent& e);
    // Wakes the task's thread without an event: a connection ended, the task stopped.
    void Poke();
    // The task's thread: waits until events or a poke came, or `waitMs` passed (-1: no
    // limit), and takes every event queued. False when it woke for nothing.
    bool Take(std::vector<TaskEvent>* batch, int64_t waitMs);
    // The task's thread: what Take gave is delivered.
    void Delivered();
    // While data flows, lets up to a millisecond's events gather before the next Take: one
    // wake-up per batch instead of one per read keeps events cheap at loopback speeds. The
    // end of a connection or a poke ends it at once.
    void Gather();
    // Waits until the events queued so far are delivered: a question asked on a connection's
    // thread then comes after them.
    void WaitDelivered();

  private:
    platform::Mutex mutex_;
    platform::CondVar cv_;
    platform::CondVar deliveredCv_;
    std::vector<TaskEvent> queue_;
    bool gathering_ = false;                           // the task thread lets events gather while data flows
    bool nudged_ = false;                              // the task thread was woken and has not looked yet
    uint64_t queued_ = 0, taken_ = 0, delivered_ = 0;  // events so far
};

}  // namespace engine
