// One connection worker of a task, on a thread of its own: it asks for its part of the file
// (engine/exchange.h), checks the answer, and writes the body into the blocks it serves;
// after a network failure it pauses and tries again from the byte where its block stopped.
// connection.cpp: the worker's loop and its kept connection; connection_answer.cpp: the
// checks of an answer head; connection_body.cpp: reading the body into the file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/connection_signal.h"
#include "engine/exchange.h"
#include "engine/failure.h"
#include "engine/host_budget.h"
#include "engine/read_size.h"
#include "engine/response_head.h"
#include "engine/retry_decision.h"
#include "engine/url.h"
#include "platform/tls_stream.h"

namespace engine {

class Task;

class Connection {
  public:
    enum class State {
        kFirst,  // the task's first connection: its answer brings the length, it has no block yet
        kBlock,  // serving block_ (or, when that is complete, looking for another)
    };

    // Without `block` the first connection of the task; else it serves that block.
    Connection(std::shared_ptr<Task> task,
               int id,
               std::optional<size_t> block,
               std::shared_ptr<ConnectionSignal> signal);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    void Run();

  private:
    Failure Attempt();
    // The connection kept open for the current address (this one's own, else one from the
    // task's pool), or nullptr.
    std::unique_ptr<platform::NetStream> TakeKept();
    // Keeps the socket for the next request when its answer was read to the end and the
    // server keeps the connection; else it closes.
    void Keep(std::unique_ptr<platform::NetStream> socket, const ResponseHead& head, Failure f);
    // The kept connection goes to the task's pool when the connection ends.
    void ReturnKept();
    std::string KeyFor(const Url& url) const;
    bool BuildFor(const Url& url, bool absoluteForm, std::optional<int64_t> rangeFrom, const std::string& ifRange,
                  OutgoingRequest* out) const;
    // Whether an answer may go into the file; `askedIfRange`: its request carried If-Range.
    Failure CheckAnswer(const ResponseHead& head, std::optional<int64_t> rangeFrom, bool askedIfRange);
    Failure ReadBody(platform::NetStream& socket, const ResponseHead& head, size_t bodyStart, size_t bodySize);
    // connection_wait.cpp: the host's budget, the run's bandwidth cap and the waits.
    // A slot of the host's budget for the next request; false when the connection leaves its
    // block to the others of its task instead of waiting (left_), or stops.
    bool TakeSlot();
    void DropSlot();
    // What to do after a failed attempt; a refusal is told to the host's budget first.
    RetryDecision AfterFailure(Failure f, bool progressed, int failuresInRow);
    // Its answer's body is coming (or no longer).
    void Receiving(bool on);
    // `bytes` were just read: the run's bandwidth cap may hold the connection back a while.
    void Throttle(size_t bytes);
    // Gives its block back and ends, done or failed.
    void Leave(bool failed);
    bool Pause(int64_t ms);
    size_t ReadSize();
    // The bytes of the block served so far, for the end events.
    int64_t Reached() const;
    // Makes room for a read of `size` bytes in an empty buffer.
    void FitBuffer(size_t size);

    std::shared_ptr<Task> task_;
    const int id_;
    State state_;
    size_t block_ = 0;  // with kBlock
    std::shared_ptr<ConnectionSignal> signal_;
    std::unique_ptr<char[]> buffer_;
    size_t capacity_;
    engine::ReadSize reads_;
    int status_ = 0;                             // of the last answer head read, for the task's failure report
    int64_t brought_ = 0;                        // bytes the current attempt wrote to the file
    std::optional<int64_t> rangeTo_;             // the last byte a block request asks for
    int64_t bodyLeft_ = 0;                       // of the answer being read
    bool overran_ = false;                       // bytes came beyond its end: no answer can follow
    std::unique_ptr<platform::NetStream> kept_;  // open for the next request (keep-alive)
    std::string keptKey_;                        // the server and route it leads to
    HostSlot slot_;                              // of its host's budget, while it asks and reads
    bool left_ = false;                          // no slot: its block is left to the others
    bool receiving_ = false;                     // counted in the task's receiving connections
    std::optional<std::string> retryAfter_;      // of the last answer head read
    Backoff backoff_;
};

}  // namespace engine
