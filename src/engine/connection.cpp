#include "engine/connection.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "engine/connection_pool.h"
#include "engine/events.h"
#include "engine/net_failure.h"
#include "engine/request.h"
#include "engine/resume.h"
#include "engine/route.h"
#include "engine/task.h"

namespace engine {
namespace {

constexpr int kMaxRedirects = 20;
// A connection that stays at hand for the others looks this often for a block that stands
// still; the end of the last busy block wakes it at once.
constexpr int kLingerStepMs = 50;

}  // namespace

Connection::Connection(std::shared_ptr<Task> task,
                       int id,
                       std::optional<size_t> block,
                       std::shared_ptr<std::atomic<bool>> halt)
    : task_(std::move(task)),
      id_(id),
      block_(block),
      halt_(std::move(halt)),
      buffer_(new char[kReceiveBuffer]),
      capacity_(kReceiveBuffer),
      reads_(task_->config().receiveBlock) {}

void Connection::Run() {
    task_->Queue(kEventWorkerStarted, id_, 0, 0);
    int32_t next = 0, end = 0;
    if (block_ && task_->Owns(id_, *block_, &next, &end))
        task_->Queue(kEventFirstBlock, id_, next, end);
    const TaskConfig& config = task_->config();
    int retries = 0;  // failures in a row that brought nothing
    for (;;) {
        brought_ = 0;
        Failure f = Attempt();
        if (f == Failure::kStopped && !task_->stopFlag()) {
            // Woken because another connection took over the rest of its block.
            halt_->store(false);
            f = Failure::kNone;
        }
        if (f == Failure::kNone) {
            if (block_ && task_->Owns(id_, *block_, &next, &end))
                continue;  // still its own: go on with it
            // Its block is complete (or another connection carried it on): take up one that
            // nobody serves or a share of one that is served; while other connections are
            // still fetching, stay at hand to relieve them; else end.
            if (auto b = task_->FindWork(id_, &next, &end)) {
                block_ = b;
                task_->Queue(kEventNextBlock, id_, next, end);
                continue;
            }
            // Woken as soon as the last busy block completes, so the task ends with its last byte.
            if (task_->WaitWhileOthersAtWork(id_, kLingerStepMs))
                continue;
            ReturnKept();
            task_->Queue(task_->stopFlag() ? kEventConnectionFailed : kEventConnectionDone, id_,
                         block_ ? task_->Reached(*block_) : 0, 0);
            return;
        }
        // An attempt that brought bytes is progress, as on a server that cuts long answers:
        // it does not count towards the limit, and where the front end asks, goes on at once.
        const bool progressed = brought_ > 0;
        if (progressed)
            retries = 0;
        const int pause = progressed && !config.pauseAfterProgress ? 0 : config.retryPauseMs;
        if (task_->stopFlag() || !ShouldRetry(f, config.options.hostNotFoundIsFinal) || retries >= config.maxRetries ||
            !Pause(pause)) {
            if (block_)
                task_->Release(id_, *block_);
            task_->NoteFailure(f, status_);
            task_->Queue(kEventConnectionFailed, id_, block_ ? task_->Reached(*block_) : 0, 0);
            return;
        }
        if (!progressed)
            ++retries;
    }
}

bool Connection::Pause(int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (task_->stopFlag())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return !task_->stopFlag();
}

size_t Connection::ReadSize() {
    const TaskConfig& config = task_->config();
    if (config.speedLimit <= 0)
        return reads_.size();
    // The limit is shared equally by the running connections, each reading once a second.
    int running = std::max(1, task_->RunningConnections());
    return std::clamp<size_t>(static_cast<size_t>(config.speedLimit / running), 1, kReceiveBuffer);
}

void Connection::FitBuffer(size_t size) {
    if (capacity_ >= size)
        return;
    capacity_ = ReadSize::BufferFor(size, task_->config().receiveBlock);
    buffer_.reset(new char[capacity_]);
}

Failure Connection::Attempt() {
    std::optional<int32_t> rangeFrom;
    rangeTo_.reset();
    if (block_) {
        int32_t next = 0, end = 0;
        if (!task_->Owns(id_, *block_, &next, &end))
            return Failure::kNone;  // done or carried on by another
        rangeFrom = next;
        if (task_->config().options.closedRanges)
            rangeTo_ = end - 1;
    } else if (const auto& resume = task_->config().options.resume) {
        rangeFrom = MissingRanges(resume->length, resume->done).front().start;  // the first byte still missing
    }
    ResponseHead head;
    size_t bodyStart = 0, bodySize = 0;
    Failure f = Failure::kNone;
    std::unique_ptr<platform::NetStream> socket = TakeKept();
    if (socket) {
        bool stale = false;
        f = ExchangeOnKept(*socket, rangeFrom, &head, &bodyStart, &bodySize, &stale);
        if (stale)
            socket.reset();  // the server closed it meanwhile: a new connection asks again
    }
    if (!socket) {
        socket = std::make_unique<platform::NetStream>();
        f = Exchange(*socket, rangeFrom, &head, &bodyStart, &bodySize);
    }
    if (f != Failure::kNone)
        return f;
    if (!block_) {
        // The first answer of the task: it brings the length.
        const auto& resume = task_->config().options.resume;
        f = task_->OnLength(id_, resume ? resume->length : head.length(), Validators{head.etag(), head.lastModified()});
        if (f != Failure::kNone)
            return f;
        block_ = 0;
    } else {
        int32_t next = 0, end = 0;
        if (!task_->Owns(id_, *block_, &next, &end) || next != *rangeFrom)
            return Failure::kNone;
    }
    f = ReadBody(*socket, head, bodyStart, bodySize);
    Keep(std::move(socket), head, f);
    return f;
}

std::string Connection::KeyFor(const Url& url) const {
    std::string key = url.scheme + "://" + url.hostPort;
    if (const auto& proxy = task_->config().proxy) {
        key += " via " + std::to_string(static_cast<int>(proxy->kind)) + " " + proxy->host + ":" +
               std::to_string(proxy->port) + " " + proxy->user.value_or("");
    }
    return key;
}

RequestInput Connection::RequestFor(const Url& url, std::optional<int32_t> rangeFrom) const {
    const TaskConfig& config = task_->config();
    const ProxyAddress* proxy = config.proxy ? &*config.proxy : nullptr;
    const bool viaProxy = AbsoluteForm(proxy, url);
    RequestInput in{url,      config.referer,          rangeFrom, viaProxy, viaProxy ? ProxyAuthorization(*proxy) : std::string(),
                    rangeTo_, config.options.keepAlive, std::string()};
    if (config.options.resume)
        in.ifRange = IfRangeValue(config.options.resume->validators);
    return in;
}

std::unique_ptr<platform::NetStream> Connection::TakeKept() {
    const TaskOptions& options = task_->config().options;
    if (!options.keepAlive)
        return nullptr;
    const std::string key = KeyFor(task_->CurrentUrl());
    if (kept_ && keptKey_ == key)
        return std::move(kept_);
    kept_.reset();
    return options.pool ? options.pool->Take(key) : nullptr;
}

void Connection::Keep(std::unique_ptr<platform::NetStream> socket, const ResponseHead& head, Failure f) {
    // Only an answer read to its declared end leaves the connection at the next answer's start.
    if (f != Failure::kNone || !task_->config().options.keepAlive || !head.keepsConnection() ||
        head.lengthState() != ResponseHead::Length::kValid || bodyLeft_ != 0 || *halt_)
        return;
    kept_ = std::move(socket);
    keptKey_ = KeyFor(task_->CurrentUrl());
}

void Connection::ReturnKept() {
    const TaskOptions& options = task_->config().options;
    if (kept_ && options.pool && !task_->stopFlag())
        options.pool->Put(keptKey_, std::move(kept_));
    kept_.reset();
}

// The request on a connection kept open from an earlier answer. *stale when the server had
// closed it before anything of an answer came: then nothing is lost by asking again on a
// new connection. A redirect is left to a new connection too.
Failure Connection::ExchangeOnKept(platform::NetStream& socket,
                                   std::optional<int32_t> rangeFrom,
                                   ResponseHead* head,
                                   size_t* bodyStart,
                                   size_t* bodySize,
                                   bool* stale) {
    const RequestInput in = RequestFor(task_->CurrentUrl(), rangeFrom);
    std::string request;
    if (!BuildRequest(in, &request))
        return Failure::kPathTooLong;
    Failure f = SendAndReadHead(socket, request, head, bodyStart, bodySize, stale);
    if (f != Failure::kNone)
        return f;
    if (in.viaProxy && (status_ == 407 || (status_ == 401 && !in.proxyAuthorization.empty())))
        return Failure::kProxyAuth;
    if (head->status() == 301 || head->status() == 302) {
        *stale = true;
        return Failure::kNone;
    }
    return CheckAnswer(*head, rangeFrom);
}

// Sends the request and reads the answer head; the first body bytes are then in
// buffer_[bodyStart, bodyStart + bodySize). *nothingCame when it failed before the
// first byte of an answer.
Failure Connection::SendAndReadHead(platform::NetStream& socket,
                                    const std::string& request,
                                    ResponseHead* head,
                                    size_t* bodyStart,
                                    size_t* bodySize,
                                    bool* nothingCame) {
    const TaskConfig& config = task_->config();
    const auto& stop = *halt_;
    *nothingCame = false;
    Failure f = FromNet(socket.SendAll(request.data(), request.size(), config.sendTimeout, stop), Failure::kSend);
    if (f != Failure::kNone) {
        *nothingCame = f == Failure::kSend || f == Failure::kClosedEarly;
        return f;
    }
    *head = ResponseHead();
    size_t got = 0, used = 0;
    bool any = false;
    FitBuffer(ReadSize());
    while (head->state() != ResponseHead::State::kDone) {
        platform::NetStatus s = socket.Receive(buffer_.get(), ReadSize(), &got, config.receiveTimeout, stop);
        f = FromNet(s, Failure::kReceive);
        if (f != Failure::kNone) {
            *nothingCame = !any && (s == platform::NetStatus::kClosed || s == platform::NetStatus::kFailed);
            return f;
        }
        any = true;
        used = head->Feed(buffer_.get(), got);
        if (head->state() == ResponseHead::State::kError)
            return head->error() == ResponseHead::Error::kTooLong ? Failure::kHeadTooLong : Failure::kBadStatusLine;
    }
    *bodyStart = used;
    *bodySize = got - used;
    status_ = head->status();
    return Failure::kNone;
}

// Connects, sends the request and reads the answer head, following redirects; on success
// the first body bytes are in buffer_[bodyStart, bodyStart + bodySize).
Failure Connection::Exchange(platform::NetStream& socket,
                             std::optional<int32_t> rangeFrom,
                             ResponseHead* head,
                             size_t* bodyStart,
                             size_t* bodySize) {
    const TaskConfig& config = task_->config();
    const auto& stop = *halt_;
    for (int redirects = 0;; ++redirects) {
        Url url = task_->CurrentUrl();
        // The other schemes are not fetched here.
        if (url.scheme != "http" && url.scheme != "https")
            return Failure::kHttpStatus;
        const ProxyAddress* proxy = config.proxy ? &*config.proxy : nullptr;
        const bool viaProxy = AbsoluteForm(proxy, url);
        const RequestInput in = RequestFor(url, rangeFrom);
        std::string request;
        if (!BuildRequest(in, &request))
            return Failure::kPathTooLong;
        const RouteTimeouts timeouts{config.connectTimeout, config.sendTimeout, config.receiveTimeout};
        Failure f = OpenRoute(socket, proxy, url, timeouts, stop, &status_);
        if (f != Failure::kNone)
            return f;
        bool nothingCame;
        f = SendAndReadHead(socket, request, head, bodyStart, bodySize, &nothingCame);
        if (f != Failure::kNone)
            return f;
        // The proxy's own answer about its credentials, not the server's: 407, or 401 to a
        // request that carried them (tinyproxy's answer to wrong ones).
        if (viaProxy && (status_ == 407 || (status_ == 401 && !in.proxyAuthorization.empty())))
            return Failure::kProxyAuth;
        if (head->status() == 301 || head->status() == 302) {
            Url target;
            if (!head->location() || !ResolveLocation(url, *head->location(), &target))
                return Failure::kBadLocation;
            if (redirects + 1 > kMaxRedirects)
                return Failure::kTooManyRedirects;
            task_->SetUrl(target);
            socket.Close();
            continue;
        }
        return CheckAnswer(*head, rangeFrom);
    }
}

// Connects to the peer and, for an https address, handshakes for `tlsHost` over it.
Failure Connection::CheckAnswer(const ResponseHead& head, std::optional<int32_t> rangeFrom) {
    int status = head.status();
    if (status != 200 && status != 206)
        return Failure::kHttpStatus;
    // Chunked or compressed framing would put foreign bytes into the file.
    if (head.transferCoded())
        return Failure::kTransferCoded;
    if (const auto& resume = task_->config().options.resume; resume && rangeFrom)
        return CheckResumedAnswer(head, *resume, *rangeFrom);
    if (!rangeFrom) {
        if (head.lengthState() == ResponseHead::Length::kAbsent)
            return Failure::kNoLength;
        if (head.lengthState() == ResponseHead::Length::kMalformed)
            return Failure::kBadLength;
        if (status == 206 &&
            (!head.contentRangeValid() || head.rangeFirst() != 0 || head.rangeTotal() != head.length()))
            return Failure::kBadContentRange;
        return Failure::kNone;
    }
    int32_t fileLength = task_->FileLength();
    if (status == 200) {
        // The whole file: fine only when the block starts at byte 0 and the length agrees.
        bool whole = head.lengthState() == ResponseHead::Length::kValid && head.length() == fileLength;
        return *rangeFrom == 0 && whole ? Failure::kNone : Failure::kRangeIgnored;
    }
    // 206: the bytes must start where they were asked for, in the file we know.
    if (!head.contentRangeValid() || head.rangeFirst() != *rangeFrom ||
        (head.rangeTotal() != -1 && head.rangeTotal() != fileLength))
        return Failure::kBadContentRange;
    return Failure::kNone;
}

Failure Connection::ReadBody(platform::NetStream& socket, const ResponseHead& head, size_t bodyStart, size_t bodySize) {
    const TaskConfig& config = task_->config();
    const auto& stop = *halt_;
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
    // Bytes beyond the answer's end are dropped; the connection then cannot serve another (-1).
    left = bodySize > fill ? -1 : left - static_cast<int64_t>(fill);
    // Writes what has gathered; kNone to read on, else why this answer is done with.
    auto flush = [&]() -> std::optional<Failure> {
        if (fill == 0)
            return std::nullopt;
        Task::WriteResult r = task_->Write(id_, &*block_, buffer, fill);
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
            if (!task_->Claim(id_, *block_))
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
            return config.options.closedRanges && declared > 0 ? Failure::kNone : Failure::kClosedEarly;
        if (!gather) {
            // One read a second per connection.
            auto due = lastRead + std::chrono::seconds(1);
            while (std::chrono::steady_clock::now() < due) {
                if (stop)
                    return Failure::kStopped;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            lastRead = std::chrono::steady_clock::now();
        }
        size_t got = 0;
        Failure f =
            FromNet(socket.Receive(buffer + fill, readSize, &got, config.receiveTimeout, stop), Failure::kReceive);
        if (f != Failure::kNone) {
            // What arrived before the failure is good: keep it, then report.
            if (auto done = flush())
                return *done;
            return f;
        }
        drained = got < readSize;
        if (gather && task_->config().options.mostPerRead > 0 && got >= readSize) {
            // The task's reads share one budget: a file on one connection reads the most at
            // once, five connections a fifth of it each.
            const int running = std::max(1, task_->RunningConnections());
            reads_.Took(got, task_->config().options.mostPerRead / static_cast<size_t>(running));
        }
        const size_t all = got;
        got = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(got), left));
        left = all > got ? -1 : left - static_cast<int64_t>(got);
        fill += got;
    }
}

}  // namespace engine
