#include "engine/connection.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include "engine/connection_pool.h"
#include "engine/file_version.h"
#include "engine/request.h"
#include "engine/resume.h"
#include "engine/task.h"

namespace engine {
namespace {

// A block's address follows the two redirects of HTTP/1.0's day, up to 20 in a row.
const RedirectRule kBlockRedirects{{301, 302}, 20, false};

}  // namespace

Connection::Connection(std::shared_ptr<Task> task,
                       int id,
                       std::optional<size_t> block,
                       std::shared_ptr<ConnectionSignal> signal)
    : task_(std::move(task)),
      id_(id),
      state_(block ? State::kBlock : State::kFirst),
      block_(block.value_or(0)),
      signal_(std::move(signal)),
      buffer_(new char[kReceiveBuffer]),
      capacity_(kReceiveBuffer),
      reads_(task_->config().receiveBlock),
      backoff_(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) * 31 +
               static_cast<uint64_t>(id)) {}

int64_t Connection::Reached() const {
    return state_ == State::kBlock ? task_->Reached(block_) : 0;
}

void Connection::Run() {
    task_->Queue(TaskEvent::Started(id_));
    int64_t next = 0, end = 0;
    if (state_ == State::kBlock && task_->Owns(id_, block_, &next, &end))
        task_->Queue(TaskEvent::Block(id_, next, end, true));
    int retries = 0;  // failures in a row that brought nothing
    for (;;) {
        brought_ = 0;
        Failure f = Attempt();
        if (f == Failure::kAskAgain)
            continue;  // the same block, asked in another way at once
        // Another version of the file: no block of this task can be finished any more.
        if (f == Failure::kChanged)
            task_->Fail(f);
        // Its block goes back to the others: no slot for it, or the task retired it.
        if (left_ || signal_->retired())
            return Leave(false);
        // Woken because another connection took over the rest of its block: look for more.
        if (f == Failure::kStopped && !task_->stopFlag() && signal_->ClearTakeOver())
            f = Failure::kNone;
        if (f == Failure::kNone) {
            if (state_ == State::kBlock && task_->Owns(id_, block_, &next, &end))
                continue;  // still its own: go on with it
            // Its block is complete (or another connection carried it on): take up one that
            // nobody serves or a share of one that is served; while other connections are
            // still fetching, stay at hand to relieve them; else end.
            if (auto b = task_->FindWork(id_, &next, &end)) {
                state_ = State::kBlock;
                block_ = *b;
                task_->Queue(TaskEvent::Block(id_, next, end, false));
                continue;
            }
            // Woken as soon as the last busy block completes, so the task ends with its last byte.
            // Its host's slot goes to whoever needs one meanwhile.
            DropSlot();
            if (task_->WaitWhileOthersAtWork(id_))
                continue;
            ReturnKept();
            task_->Queue(TaskEvent::Ended(id_, Reached(), task_->stopFlag()));
            return;
        }
        // An attempt that brought bytes is progress, as on a server that cuts long answers:
        // it does not count towards the limit, and where the front end asks, goes on at once.
        const bool progressed = brought_ > 0;
        if (progressed)
            retries = 0;
        const RetryDecision d = AfterFailure(f, progressed, retries);
        if (d.action == RetryDecision::Action::kLeave)
            return Leave(true);
        if (task_->stopFlag() || d.action == RetryDecision::Action::kGiveUp || !Pause(d.waitMs)) {
            if (state_ == State::kBlock)
                task_->Release(id_, block_);
            task_->NoteFailure(f, status_);
            task_->Queue(TaskEvent::Ended(id_, Reached(), true));
            return;
        }
        if (d.counts)
            ++retries;
    }
}

Failure Connection::Attempt() {
    const TaskConfig& config = task_->config();
    std::optional<int64_t> rangeFrom;
    rangeTo_.reset();
    if (state_ == State::kBlock) {
        int64_t next = 0, end = 0;
        if (!task_->Owns(id_, block_, &next, &end))
            return Failure::kNone;  // done or carried on by another
        rangeFrom = next;
        if (config.options.policy.ranges == Ranges::kClosed)
            rangeTo_ = end - 1;
    } else if (const auto& resume = config.options.resume) {
        rangeFrom = MissingRanges(resume->length, resume->done).front().start;  // the first byte still missing
    }
    if (!TakeSlot())
        return Failure::kStopped;
    ExchangeSetup setup;
    setup.proxy = config.proxy ? &*config.proxy : nullptr;
    setup.timeouts = RouteTimeouts{config.connectTimeout, config.sendTimeout, config.receiveTimeout};
    setup.redirects = kBlockRedirects;
    setup.stop = &signal_->wake();
    FitBuffer(ReadSize());
    setup.buffer = buffer_.get();
    setup.readSize = ReadSize();
    setup.onRedirect = [this](const Url& target) { task_->SetUrl(target); };
    // Block requests name the version they are for where the task asks so (file_version.h).
    const std::string ifRange = rangeFrom && task_->AsksIfRange() ? task_->Pinned().IfRange() : std::string();
    Exchanged x =
        Exchange(setup, task_->CurrentUrl(), TakeKept(), [&](const Url& url, bool absoluteForm, OutgoingRequest* out) {
            return BuildFor(url, absoluteForm, rangeFrom, ifRange, out);
        });
    status_ = x.status();
    retryAfter_ = x.head.retryAfter();
    Failure f = x.failure != Failure::kNone ? x.failure : CheckAnswer(x.head, rangeFrom, !ifRange.empty());
    if (f != Failure::kNone)
        return f;
    // Being served from here on, for those that the host refuses meanwhile.
    struct Served {
        Connection* c;
        ~Served() { c->Receiving(false); }
    } served{this};
    Receiving(true);
    if (state_ == State::kFirst) {
        // The first answer of the task: it brings the length, and maybe the file's digest.
        task_->NoteDigest(x.head.statedDigest());
        const FileVersion version = config.options.resume
                                        ? task_->Pinned()
                                        : VersionOf(x.head, x.head.length(), static_cast<int64_t>(std::time(nullptr)));
        f = task_->OnLength(id_, version, Validators{x.head.etag(), x.head.lastModified()});
        if (f != Failure::kNone)
            return f;
        state_ = State::kBlock;
        block_ = 0;
    } else {
        int64_t next = 0, end = 0;
        if (!task_->Owns(id_, block_, &next, &end) || next != *rangeFrom)
            return Failure::kNone;
    }
    f = ReadBody(*x.stream, x.head, x.bodyStart, x.bodySize);
    Receiving(false);
    Keep(std::move(x.stream), x.head, f);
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

bool Connection::BuildFor(const Url& url,
                          bool absoluteForm,
                          std::optional<int64_t> rangeFrom,
                          const std::string& ifRange,
                          OutgoingRequest* out) const {
    const TaskConfig& config = task_->config();
    RequestInput in{url,
                    config.referer,
                    rangeFrom,
                    absoluteForm,
                    absoluteForm ? ProxyAuthorization(*config.proxy) : std::string(),
                    rangeTo_,
                    config.options.policy.reuse == Reuse::kKeepAlive,
                    ifRange};
    out->proxyCredentials = !in.proxyAuthorization.empty();
    return BuildRequest(in, &out->bytes);
}

std::unique_ptr<platform::NetStream> Connection::TakeKept() {
    const TaskOptions& options = task_->config().options;
    if (options.policy.reuse != Reuse::kKeepAlive)
        return nullptr;
    const std::string key = KeyFor(task_->CurrentUrl());
    if (kept_ && keptKey_ == key)
        return std::move(kept_);
    kept_.reset();
    return options.pool ? options.pool->Take(key) : nullptr;
}

void Connection::Keep(std::unique_ptr<platform::NetStream> socket, const ResponseHead& head, Failure f) {
    // Only an answer read to its declared end leaves the connection at the next answer's start.
    if (f != Failure::kNone || task_->config().options.policy.reuse != Reuse::kKeepAlive || !head.keepsConnection() ||
        head.lengthState() != ResponseHead::Length::kValid || bodyLeft_ != 0 || overran_ || signal_->woken())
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

}  // namespace engine
