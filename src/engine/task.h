// One download task, composed of its parts: the events on their way to the observer
// (task_events.h), the blocks of its file (blocks.h), the file itself (target_file.h) and
// the growth by trial (growth_trial.h). Its thread starts the first connection, delivers the
// events in order and tells the observer of the end last; the counters behind GetSpeed and
// GetDoneLength live here.
//
// Everything the engine's threads share lives here and is held by shared_ptr, so that a
// task whose object was destroyed can finish on its own without touching the object;
// once detached, its observer is never called again.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/blocks.h"
#include "engine/connection_signal.h"
#include "engine/download_request.h"
#include "engine/failure.h"
#include "engine/file_version.h"
#include "engine/growth_trial.h"
#include "engine/observer.h"
#include "engine/target_file.h"
#include "engine/task_events.h"
#include "engine/task_options.h"
#include "engine/url.h"
#include "platform/lock.h"
#include "platform/thread_group.h"

namespace engine {

// What the connections read of their task: its request, as the task started it.
using TaskConfig = DownloadRequest;

// The life of a task. The front end's thread moves it from kCreated to kRunning (Start)
// and on to kStopping (Stop); the task's thread ends it (kEnded, once the observer's Ended
// has returned). The connections read it to see a stop.
enum class TaskState { kCreated, kRunning, kStopping, kEnded };

class Task;
// What a connection of the task does on its own thread, from its first request to its end:
// without a block the task's first connection, else it serves that block. Given by whoever
// makes the task, so the task knows its connections only through it.
using ConnectionRoutine = std::function<
    void(std::shared_ptr<Task>, int conn, std::optional<size_t> block, std::shared_ptr<ConnectionSignal>)>;

class Task : public std::enable_shared_from_this<Task> {
  public:
    Task(DownloadRequest request, std::shared_ptr<TaskObserver> observer, ConnectionRoutine connection);
    ~Task();

    // --- The object's side (the tool's thread) ---
    bool Start();  // starts the task thread; false when it cannot
    void Stop();   // every connection stops within about 20 ms
    // Waits at most `ms` for the task thread to end; true when it did.
    bool WaitFinished(int ms);
    // Gives the task up: its observer is not called from now on, and once this returns
    // nothing writes into the file nor holds it open, so the front end may remove it; its
    // routines end on their own.
    void Detach();
    TaskState State() const { return state_.load(std::memory_order_acquire); }
    bool Ended() const { return State() == TaskState::kEnded; }
    int64_t TakeSpeed();
    int64_t DoneLength() const;
    // How it went so far; once ended, how it ended.
    TaskReport Report();

    // --- The connections' side ---
    const TaskConfig& config() const { return config_; }
    bool stopFlag() const { return State() >= TaskState::kStopping; }
    Url CurrentUrl();
    void SetUrl(const Url& url);  // a redirect: the new address for every later request
    int64_t FileLength();         // -1 until known
    int RunningConnections();
    // Keeps the first failure only: the later ones follow from it or say less.
    void NoteFailure(Failure f, int httpStatus);
    // A connection waits until `untilMs` (steady clock) to try again, after an answer with
    // `httpStatus` (0 for a network failure).
    void NoteRetry(int httpStatus, int64_t untilMs);
    int Retries() const { return retries_.load(); }
    // The latest such wait: its status and end; false when none was noted.
    bool LastWait(int* httpStatus, int64_t* untilMs);
    // Connections of the task holding a slot of their host's budget, and receiving a body.
    std::atomic<int> slotHolders{0};
    std::atomic<int> receiving{0};

    // An event for the task thread to deliver to the observer in order.
    void Queue(const TaskEvent& e) { events_.Push(e); }

    // The first connection learnt the length (and the server's validators): event 6, the
    // exchange of event 18, the file, event 3, the blocks and the further connections. On
    // success it serves block 0.
    // `version` is the one every later answer must belong to (file_version.h).
    Failure OnLength(int conn, const FileVersion& version, const Validators& validators);
    // The bytes written to the file so far (of a resumed file, with those written before),
    // in file order; and the validators of the server's file, once the length is known.
    std::vector<ByteRange> WrittenRanges();
    Validators FileValidators();
    // The version the task holds its answers to, once the length is known.
    FileVersion Pinned();
    // Whether block requests carry If-Range now; a host that answered one with the same
    // version's whole file is asked plainly from then on.
    bool AsksIfRange() const { return asksIfRange_.load(std::memory_order_relaxed); }
    void AskPlainly() { asksIfRange_.store(false, std::memory_order_relaxed); }
    // A failure that dooms the whole file (its version changed): noted first, and every
    // connection told to stop. The task ends as failed, not as stopped.
    void Fail(Failure f);
    // The digest of the whole file that the first answer stated, for the report.
    void NoteDigest(std::optional<StatedDigest> digest);

    enum class WriteResult { kMore, kBlockDone, kLost, kFileError };
    // Writes answer bytes at the connection's position in `*block` (which is its `next`),
    // running on into the following block when nobody has started it (event 7).
    WriteResult Write(int conn, size_t* block, const char* data, size_t size);
    // Bytes for the block are in hand: from now on no other connection takes it over.
    // False when the connection no longer serves it.
    bool Claim(int conn, size_t block);
    // Whether the connection still serves the block, and where it goes on from.
    bool Owns(int conn, size_t block, int64_t* next, int64_t* end);
    // A block for a connection that has finished its own, as the block rule decides: one that
    // nobody serves, a share of a large one, or the rest of a stalled or far slower one.
    std::optional<size_t> FindWork(int conn, int64_t* next, int64_t* end);
    // While a block is still being fetched by another connection, which an idle one may yet
    // relieve, waits until a block completes or is released, the task stops, or the block
    // rule could give it work. True when there is still work: others at it, or a block given back.
    bool WaitWhileOthersAtWork(int conn);
    void Release(int conn, size_t block);
    int64_t Reached(size_t block);

  private:
    void Run();
    // The observer, or nothing once detached; held for the call, so a detach during it
    // cannot free it.
    std::shared_ptr<TaskObserver> Observer();
    bool StartWorker(int conn, std::optional<size_t> block);
    // Wakes connection `conn` from its waits: another carries its block on, or a part of it.
    void TakeOverFrom(int conn);
    // task_grow.cpp. The connections of the blocks after the first once the length is known;
    // a worker for a block, the block left to others when the worker cannot start; and more
    // connections for a file planned on fewer than the task may use, once it proves slow.
    void StartFurtherWorkers(size_t splitCount, int64_t nowMs);
    void StartOrFree(int id, size_t block);
    void Grow(int64_t nowMs);
    void WorkerEnded(int conn);
    // Under blockMutex_: wakes the connections waiting for work.
    void BlocksChanged();
    // task_file.cpp, under blockMutex_ where the blocks are touched. The blocks of the file:
    // all of it, or what a resumed file still misses.
    void PlanBlocks(int64_t length, int64_t nowMs);
    // Creates the target (after the exchange of event 18), or opens a resumed one.
    Failure OpenTarget(int conn, int64_t length);

    const TaskConfig config_;
    std::atomic<TaskState> state_{TaskState::kCreated};
    Failure failure_ = Failure::kNone;  // under mutex_, as is failureStatus_
    int failureStatus_ = 0;
    std::atomic<int> retries_{0};
    int waitStatus_ = -1;  // under mutex_, as is waitUntilMs_; -1 for none
    int64_t waitUntilMs_ = 0;
    std::atomic<int64_t> done_{0};
    std::atomic<int64_t> speed_{0};

    TaskEvents events_;
    const ConnectionRoutine connection_;
    TargetFile file_;

    // mutex_: the workers, the address, the observer.
    platform::Mutex mutex_;
    platform::CondVar endedCv_;  // the state became kEnded
    int liveWorkers_ = 0;
    int nextConn_ = 1;
    platform::ThreadGroup workers_;
    // Each connection's signal: Stop for all, TakeOver for one whose block another carries on.
    std::map<int, std::shared_ptr<ConnectionSignal>> halts_;
    Url url_;
    std::shared_ptr<TaskObserver> observer_;
    platform::ThreadGroup thread_;

    // blockMutex_ (taken before mutex_ where both are held): the blocks, the length, the
    // version, the growth.
    platform::Mutex blockMutex_;
    platform::CondVar blocksChanged_;  // a block completed or was released; stop; a retirement
    uint64_t blocksChanges_ = 0;       // how often, so a waiter sees one that came meanwhile
    BlockTable blocks_;
    GrowthTrial growth_;
    bool detached_ = false;  // the front end gave the task up: no write begins any more
    // How the task ended, set by its thread before the state becomes kEnded.
    bool complete_ = false;
    bool stopped_ = false;
    int64_t length_ = -1;
    Validators validators_;
    FileVersion pinned_;
    std::atomic<bool> asksIfRange_{false};
    std::atomic<bool> failing_{false};  // Fail was called: the stop is the task's own
    std::optional<StatedDigest> digest_;
    int64_t startMs_ = 0;  // when the task began
};

}  // namespace engine
