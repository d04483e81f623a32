// One connection worker of a task, on a thread of its own: it sends a request, reads the
// answer head, follows redirects, and writes the body into the blocks it serves; after a
// network failure it pauses and tries again from the byte where its block stopped.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/failure.h"
#include "engine/read_size.h"
#include "engine/request.h"
#include "engine/response_head.h"
#include "engine/url.h"
#include "platform/tls_stream.h"

namespace engine {

class Task;

class Connection {
  public:
    // The first connection (no block yet) learns the length; the others serve `block`.
    // `halt` ends its waits: set when the task stops, or when its block was taken over.
    Connection(std::shared_ptr<Task> task,
               int id,
               std::optional<size_t> block,
               std::shared_ptr<std::atomic<bool>> halt);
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
    RequestInput RequestFor(const Url& url, std::optional<int32_t> rangeFrom) const;
    Failure ExchangeOnKept(platform::NetStream& socket,
                           std::optional<int32_t> rangeFrom,
                           ResponseHead* head,
                           size_t* bodyStart,
                           size_t* bodySize,
                           bool* stale);
    Failure SendAndReadHead(platform::NetStream& socket,
                            const std::string& request,
                            ResponseHead* head,
                            size_t* bodyStart,
                            size_t* bodySize,
                            bool* nothingCame);
    Failure Exchange(platform::NetStream& socket,
                     std::optional<int32_t> rangeFrom,
                     ResponseHead* head,
                     size_t* bodyStart,
                     size_t* bodySize);
    Failure CheckAnswer(const ResponseHead& head, std::optional<int32_t> rangeFrom);
    Failure ReadBody(platform::NetStream& socket, const ResponseHead& head, size_t bodyStart, size_t bodySize);
    bool Pause(int ms);
    size_t ReadSize();
    // Makes room for a read of `size` bytes in an empty buffer.
    void FitBuffer(size_t size);

    std::shared_ptr<Task> task_;
    const int id_;
    std::optional<size_t> block_;
    std::shared_ptr<std::atomic<bool>> halt_;
    std::unique_ptr<char[]> buffer_;
    size_t capacity_;
    engine::ReadSize reads_;
    int status_ = 0;                             // of the last answer head read, for the task's failure report
    int64_t brought_ = 0;                        // bytes the current attempt wrote to the file
    std::optional<int32_t> rangeTo_;             // the last byte a block request asks for
    int64_t bodyLeft_ = 0;                       // of the answer being read
    std::unique_ptr<platform::NetStream> kept_;  // open for the next request (keep-alive)
    std::string keptKey_;                        // the server and route it leads to
};

}  // namespace engine
