// The parts of a connection that wait: for a slot of its host's budget, for the run's
// bandwidth cap, and before it tries again.
#include <algorithm>
#include <chrono>

#include "engine/connection.h"
#include "engine/rate_limit.h"
#include "engine/steady_time.h"
#include "engine/task.h"

namespace engine {
namespace {

int64_t UnixMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The budget of a host: its scheme, name and port, or the proxy that carries every request.
std::string BudgetKey(const Url& url, const std::optional<ProxyAddress>& proxy) {
    if (proxy)
        return "proxy " + proxy->host + ":" + std::to_string(proxy->port);
    return url.scheme + "://" + url.host + ":" + std::to_string(url.port);
}

}  // namespace

bool Connection::TakeSlot() {
    HostBudgets* budgets = task_->config().options.budgets.get();
    if (!budgets || slot_)
        return true;
    // With another connection of the task at work on a slot, the block is better left to it
    // than held while waiting; the first connection, or the last, waits its turn.
    const bool wait = state_ == State::kFirst || task_->slotHolders.load() == 0;
    const std::string key = BudgetKey(task_->CurrentUrl(), task_->config().proxy);
    if (!budgets->Acquire(key, wait, signal_->wake())) {
        left_ = !wait && !signal_->woken();
        return false;
    }
    slot_ = HostSlot(budgets, key);
    task_->slotHolders.fetch_add(1);
    return true;
}

void Connection::DropSlot() {
    if (!slot_)
        return;
    slot_.Release();
    task_->slotHolders.fetch_sub(1);
}

void Connection::Receiving(bool on) {
    if (on == receiving_)
        return;
    receiving_ = on;
    task_->receiving.fetch_add(on ? 1 : -1);
    if (on)
        slot_.Served();
    else
        slot_.Idle();
}

Connection::~Connection() {
    Receiving(false);
    DropSlot();
}

RetryDecision Connection::AfterFailure(Failure f, bool progressed, int failuresInRow) {
    const TaskConfig& config = task_->config();
    const TaskOptions& options = config.options;
    Attempted a;
    a.failure = f;
    a.status = f == Failure::kHttpStatus ? status_ : 0;
    if (f == Failure::kHttpStatus)
        a.retryAfter = retryAfter_;
    a.nowUnixMs = UnixMs();
    a.progressed = progressed;
    a.failuresInRow = failuresInRow;
    a.hasBlock = state_ == State::kBlock;
    a.taskReceiving = task_->receiving.load() > 0;
    // The host refused one more than it serves: its budget learns, and this one waits its turn.
    const bool refused = (f == Failure::kHttpStatus && IsRefusalStatus(a.status)) || f == Failure::kConnect;
    if (slot_ && refused) {
        a.hostServing = options.budgets->Serving(slot_.key());
        slot_.Refused();
    }
    DropSlot();
    RetryRules rules;
    rules.pauseMs = config.retry.pauseMs;
    rules.pauseAfterProgress = config.retry.pauseAfterProgress;
    rules.maxRetries = config.retry.maxRetries;
    rules.unknownHost = options.policy.unknownHost;
    rules.backoffBaseMs = options.backoffBaseMs;
    rules.maxWaitMs = std::max(options.maxWaitMs, 0);
    rules.serverErrors = options.policy.serverErrors;
    const RetryDecision d = DecideRetry(a, rules, backoff_);
    if (d.action == RetryDecision::Action::kRetry && d.waitMs > 0 && !task_->stopFlag())
        task_->NoteRetry(a.status, SteadyMs() + d.waitMs);
    return d;
}

void Connection::Leave(bool failed) {
    DropSlot();
    int64_t reached = 0;
    if (state_ == State::kBlock) {
        task_->Release(id_, block_);
        reached = task_->Reached(block_);
    }
    ReturnKept();
    task_->Queue(TaskEvent::Ended(id_, reached, failed));
}

void Connection::Throttle(size_t bytes) {
    // The run's cap holds even for a connection whose block another takes over: only a stop
    // cuts its wait short.
    if (RateLimiter* limit = task_->config().options.rateLimit.get(); limit && bytes > 0) {
        if (const int64_t us = limit->Take(bytes); us > 0)
            signal_->SleepUs(us);
    }
}

bool Connection::Pause(int64_t ms) {
    return !task_->stopFlag() && signal_->Sleep(ms) && !task_->stopFlag();
}

size_t Connection::ReadSize() {
    const TaskConfig& config = task_->config();
    // Grown while the socket keeps reads full, where the front end allows it.
    size_t size = reads_.size();
    if (config.speedLimit > 0) {
        // The limit is shared equally by the running connections, each reading once a second.
        int running = std::max(1, task_->RunningConnections());
        size = std::clamp<size_t>(static_cast<size_t>(config.speedLimit / running), 1, kReceiveBuffer);
    }
    if (const RateLimiter* limit = config.options.rateLimit.get())
        size = std::min(size, limit->ReadCap());
    return size;
}

void Connection::FitBuffer(size_t size) {
    if (capacity_ >= size)
        return;
    capacity_ = ReadSize::BufferFor(size, task_->config().receiveBlock);
    buffer_.reset(new char[capacity_]);
}

}  // namespace engine
