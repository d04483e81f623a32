// Reading an answer's body into the file, in the blocks the connection serves.
#include "engine/connection.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "engine/net_failure.h"
#include "engine/task.h"

namespace engine {

Failure Connection::ReadBody(platform::NetStream& socket, const ResponseHead& head, size_t bodyStart, size_t bodySize) {
    const TaskConfig& config = task_->config();
    const platform::Waker& stop = signal_->wake();
    // With a length, the end of the body is known even if the server keeps the connection.
    int64_t& left = bodyLeft_;
    left = head.lengthState() == ResponseHead::Length::kValid ? head.length() : INT64_MAX;
    const int64_t declared = left;
    // Reads gather in the buffer and go to the file when the next read would not fit:
    // half the writes with the tool's 10240-byte reads. Paced reads are written at once.
    const bool gather = config.speedLimit <= 0;
    char* buffer = buffer_.get();
    size_t fill = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(bodySize), left));
    std::memmove(buffer, buffer + bodyStart, fill);
    // Bytes beyond the answer's end are dropped; the connection then cannot serve another.
    overran_ = bodySize > fill;
    left = overran_ ? 0 : left - static_cast<int64_t>(fill);
    // Writes what has gathered; kNone to read on, else why this answer is done with.
    auto flush = [&]() -> std::optional<Failure> {
        if (fill == 0)
            return std::nullopt;
        Task::WriteResult r = task_->Write(id_, &block_, buffer, fill);
        if (r != Task::WriteResult::kFileError)
            brought_ += static_cast<int64_t>(fill);
        fill = 0;
        switch (r) {
            case Task::WriteResult::kMore:
                return std::nullopt;
            case Task::WriteResult::kBlockDone:
            case Task::WriteResult::kLost:
                return Failure::kNone;
            case Task::WriteResult::kFileError:
                return Failure::kFile;
        }
        return std::nullopt;
    };
    auto lastRead = std::chrono::steady_clock::now();
    bool claimed = false;
    // A short read drained the socket and the next one may wait: what has gathered goes to
    // the file first, so that a slow answer's block shows its progress to the block rule.
    bool drained = false;
    for (;;) {
        if (fill > 0 && !claimed) {
            if (!task_->Claim(id_, block_))
                return Failure::kNone;  // another connection carried the block on meanwhile
            claimed = true;
        }
        size_t readSize = ReadSize();
        if (left <= 0 || !gather || drained || capacity_ - fill < readSize) {
            if (auto done = flush())
                return *done;
        }
        if (capacity_ < readSize) {  // reads grew beyond the buffer, which is empty now
            FitBuffer(readSize);
            buffer = buffer_.get();
        }
        // The answer ended before the block. An answer to a closed range that brought bytes
        // ended as it said it would: the next request asks for the rest, without a pause.
        if (left <= 0)
            return config.options.policy.ranges == Ranges::kClosed && declared > 0 ? Failure::kNone
                                                                                   : Failure::kClosedEarly;
        if (!gather) {
            // One read a second per connection.
            const auto wait = lastRead + std::chrono::seconds(1) - std::chrono::steady_clock::now();
            if (stop.woken() ||
                (wait.count() > 0 && !signal_->Doze(std::chrono::ceil<std::chrono::milliseconds>(wait).count())))
                return Failure::kStopped;
            lastRead = std::chrono::steady_clock::now();
        }
        size_t got = 0;
        Failure f =
            FromNet(socket.Receive(buffer + fill, readSize, &got, config.receiveTimeout, stop), Failure::kReceive);
        Throttle(got);
        if (f != Failure::kNone) {
            // What arrived before the failure is good: keep it, then report.
            if (auto done = flush())
                return *done;
            return f;
        }
        drained = got < readSize;
        // Reads grow only while the rest of the answer holds many more of them: a short
        // answer gains nothing from a large buffer, and a list of them would only keep one
        // per job thread.
        if (gather && config.options.mostPerRead > 0 && got >= readSize &&
            left / 8 > static_cast<int64_t>(readSize)) {
            // The task's reads share one budget: a file on one connection reads the most at
            // once, five connections a fifth of it each.
            const int running = std::max(1, task_->RunningConnections());
            reads_.Took(got, config.options.mostPerRead / static_cast<size_t>(running));
        }
        const size_t all = got;
        got = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(got), left));
        overran_ = all > got;
        left = overran_ ? 0 : left - static_cast<int64_t>(got);
        fill += got;
    }
}

}  // namespace engine
