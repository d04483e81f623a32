// What a front end hears of its task, and the report it gets at the end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/content_digest.h"
#include "engine/failure.h"
#include "engine/task_options.h"

namespace engine {

// How the task went; the same facts for the end of the task and for any later question.
struct TaskReport {
    bool ended = false;                // the task's work is over
    bool complete = false;             // ended with every byte of the file written
    bool stopped = false;              // it ended because the front end stopped it
    bool fileCreated = false;          // it created its target file; what else stands there is not its own
    Failure failure = Failure::kNone;  // the first failure a connection gave up on
    int httpStatus = 0;                // the answer's status, with Failure::kHttpStatus; the proxy's
                                       // status or SOCKS5 reply with a proxy's refusal
    std::string host;                  // of the address last asked for (after redirects)
    int64_t length = -1;               // of the remote file; -1 until known
    int64_t received = 0;              // bytes of the file this task wrote
    Validators validators;             // of the remote file, once its length is known
    int retries = 0;                   // waits of its connections before they asked again
    int waitStatus = -1;               // the latest wait: after this status (0: a network failure),
    int64_t waitUntilMs = 0;           // until then (ms of the steady clock); -1: none yet

    // The digest of the whole file that the first answer stated, if it stated one this
    // program checks.
    std::optional<StatedDigest> digest;
};

// The answer to a target file that exists already.
enum class FileDecision {
    kNewName,  // save beside it under the first free name with "(1)", "(2)"...
    kGoOn,     // write the file there
    kAbandon,  // end the task
};

// Called by the engine on its own threads. Everything but FileExists comes on the task's
// thread, in the order it happened; Ended is the last call of a task. Each connection is
// named by a number of the task's own.
class TaskObserver {
  public:
    virtual ~TaskObserver() = default;

    // On the first connection's thread, which waits for the answer; before anything is
    // created or written.
    virtual FileDecision FileExists(int conn, int64_t localLength, int64_t remoteLength) = 0;
    // The file's length, once, after the file was created or opened.
    virtual void LengthKnown(int conn, int64_t length) = 0;
    // Bytes just written to the file.
    virtual void Data(int conn, int64_t bytes) = 0;
    virtual void Ended(const TaskReport& report) = 0;

    // The course of the connections, for a front end that follows it.
    virtual void ConnectionStarted(int /*conn*/) {}
    // The block [start, end) a connection serves from now on: its first, or a further one.
    virtual void BlockTaken(int /*conn*/, int64_t /*start*/, int64_t /*end*/, bool /*first*/) {}
    // A connection's end: done (every block it could serve is complete) or failed (it gave
    // up, or the task stopped), with the offset its last block reached (0 without one).
    virtual void ConnectionEnded(int /*conn*/, int64_t /*reached*/, bool /*failed*/) {}
};

}  // namespace engine
