// The window's way into the engine: its task record and its numbered event routine, turned
// into the engine's request and observer. The names are the engine's as the window knows
// them, so they stay in its namespace.
#pragma once

#include <memory>
#include <string>

#include "engine/download.h"
#include "ui/task_param.h"

namespace engine {

// The request that the record asks for. `proxy` is a route that wins over the record's
// HTTP proxy (empty: the record's, if any). False when the address is empty, of an
// unknown scheme or without a "/" after its host, or when the proxy cannot be read.
bool RequestFromRecord(const TaskParam& param,
                       const TaskOptions& options,
                       const std::string& proxy,
                       DownloadRequest* out);

// Told the task's report on the engine's thread just before its event 4: what the window
// learns of the end, without asking the object, which may be going away meanwhile.
using EndedRoutine = void (*)(const TaskReport& report);

// Tells `routine` the task's course as numbered events (events.h), with the values, order
// and threads the window has always had them; one task handle for all of them.
std::shared_ptr<TaskObserver> EventRoutineObserver(EventRoutine routine, EndedRoutine ended = nullptr);

// Copies what it needs from the record and starts the task's thread; returns at once.
// False, doing nothing, when the object holds a task already, the request cannot be made,
// or the thread cannot start.
bool AddTask(Download& download,
             const TaskParam& param,
             const TaskOptions& options = TaskOptions(),
             const std::string& proxy = std::string(),
             EndedRoutine ended = nullptr);

}  // namespace engine
