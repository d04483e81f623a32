// The download engine's object: holds at most one task, fetched over up to `connections`
// connections, each on a worker thread of its own, with what happens told to the task's
// observer (observer.h).
//
// Threads: StartTask, GetSpeed, GetDoneLength and the destructor are called from one
// thread (the front end's); the observer is called on the engine's threads.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/download_request.h"
#include "engine/observer.h"
#include "engine/task_options.h"

namespace engine {

class Download {
  public:
    Download();
    // Tells a running task to stop, waits at most its stopWait, and from then on never
    // calls its observer nor touches this object again; nor does it write into its file
    // or hold it open (a write under way is waited for), so the caller may remove it.
    ~Download();
    Download(const Download&) = delete;
    Download& operator=(const Download&) = delete;

    class Impl;
    Impl& impl() { return *impl_; }

  private:
    std::unique_ptr<Impl> impl_;
};

// Starts the task's thread and returns at once; no network or disk work and no call of the
// observer happen inside. The request's numbers are held to their ranges. False, doing
// nothing, when the object holds a task already, there is no observer, or the thread
// cannot start. The engine keeps the observer until the task has ended.
bool StartTask(Download& download, DownloadRequest request, std::shared_ptr<TaskObserver> observer);

// Bytes received since the previous call (read and restart in one step); 0 without a task.
int32_t GetSpeed(Download& download);

// Bytes of the file received so far; 0 without a task.
int32_t GetDoneLength(Download& download);

// Whether the object holds a task: from a successful StartTask until the observer's Ended
// has returned.
bool IsBusy(Download& download);

// How the object's current or last task went, also after it has ended; `ended` once Ended
// has returned.
TaskReport GetTaskReport(Download& download);

// The bytes of the file written so far (with a resumed file's earlier ones), in file order.
// It only grows: a record of it made at any moment names bytes that are in the file.
std::vector<ByteRange> GetWrittenRanges(Download& download);

}  // namespace engine
