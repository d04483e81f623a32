// The download engine's object: holds at most one task, fetched over up to `connections`
// connections, each on a worker thread of its own, with events delivered by the task's
// thread (see events.h for the codes).
//
// Threads: AddTask, GetSpeed, GetDoneLength and the destructor are called from one
// thread (the tool's UI thread); the event routine is called on the engine's threads.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>
#include <string>

#include "engine/failure.h"
#include "engine/task_options.h"
#include "engine/task_param.h"

namespace engine {

struct EngineTuning;  // test-only knobs, see tuning.h

class Download {
  public:
    Download();
    // Tells a running task to stop, waits at most its stopWait, and from then on never
    // calls the tool's routines nor touches this object or the record again.
    ~Download();
    Download(const Download&) = delete;
    Download& operator=(const Download&) = delete;

    class Impl;
    Impl& impl() { return *impl_; }

  private:
    std::unique_ptr<Impl> impl_;
};

// Copies what it needs from the record and starts the task's thread; returns at once.
// False, doing nothing, when the object holds a task already, the address is empty, of
// an unknown scheme or without a "/" after its host, or the thread cannot start.
bool AddTask(Download& download, const TaskParam& param, const TaskOptions& options = TaskOptions());

// Bytes received since the previous call (read and restart in one step); 0 without a task.
int32_t GetSpeed(Download& download);

// Bytes of the file received so far; 0 without a task.
int32_t GetDoneLength(Download& download);

// Whether the object holds a task: from a successful AddTask until the call for the
// task's event 4 has returned.
bool IsBusy(Download& download);

// How the object's current or last task went, also after it has ended (the window never
// asks; the terminal program tells its user why a download failed).
struct TaskReport {
    bool ended = false;                // no task, or its event 4 has returned
    bool complete = false;             // ended with every byte of the file written
    bool fileCreated = false;          // it created its target file; what else stands there is not its own
    Failure failure = Failure::kNone;  // the first failure a connection gave up on
    int httpStatus = 0;                // the answer's status, with Failure::kHttpStatus; the proxy's
                                       // status or SOCKS5 reply with a proxy's refusal
    std::string host;                  // of the address last asked for (after redirects)
    int32_t length = -1;               // of the remote file; -1 until known
    Validators validators;             // of the remote file, once its length is known
    int retries = 0;                   // waits of its connections before they asked again
    int waitStatus = -1;               // the latest wait: after this status (0: a network failure),
    int64_t waitUntilMs = 0;           // until then (ms of the steady clock); -1: none yet
};
TaskReport GetTaskReport(Download& download);

// The bytes of the file written so far (with a resumed file's earlier ones), in file order.
// It only grows: a record of it made at any moment names bytes that are in the file.
std::vector<ByteRange> GetWrittenRanges(Download& download);

}  // namespace engine
