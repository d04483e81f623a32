/*
 * Keeps a connection limit per host that follows how the host responds. A refusal cuts the limit;
 * answers let it rise again one step at a time. HostBudgets holds these budgets by key under one
 * mutex. Acquire parks a caller on its Waker until a release or an answer pokes it, or until a
 * raise falls due. HostSlot returns its slot on Release, and alternates Served and Idle reports.
 */
#include "engine/host_budget.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "engine/steady_time.h"

namespace engine {

bool HostBudget::Take(int64_t nowMs) {
    // For example: limit 2 of maximum 4, with 2 in use and an answer since the last change. Once
    // kRaiseAfterMs has passed, the limit becomes 3 and this take succeeds. Clearing answered_
    // makes the next raise wait for another answer.
    if (inUse_ >= limit_ && limit_ < maximum_ && answered_ && nowMs - changedMs_ >= kRaiseAfterMs) {
        ++limit_;
        changedMs_ = nowMs;
        answered_ = false;
    }
    if (inUse_ >= limit_)
        return false;
    ++inUse_;
    return true;
}

int64_t HostBudget::RaiseDueMs() const {
    // INT64_MAX when no raise can come; Acquire turns that into a wait of -1.
    return limit_ < maximum_ && answered_ ? changedMs_ + kRaiseAfterMs : INT64_MAX;
}

void HostBudget::Served() {
    ++serving_;
    answered_ = true;
}

void HostBudget::Idle() {
    if (serving_ > 0)
        --serving_;
}

void HostBudget::Refused(int64_t nowMs) {
    // Alone, the refusal says the host is busy, not what it allows: the limit stays.
    if (inUse_ <= 1)
        return;
    // For example, 3 in use under a limit of 4 gives a limit of 2; std::min keeps a refusal from
    // ever raising the limit.
    limit_ = std::min(limit_, inUse_ - 1);
    changedMs_ = nowMs;
    answered_ = false;
}

void HostBudget::Give(bool served) {
    if (inUse_ > 0)
        --inUse_;
    if (served && serving_ > 0)
        --serving_;
}

HostBudgets::Host& HostBudgets::For(const std::string& key) {
    // A host seen for the first time is created from maximum_; try_emplace leaves an existing host
    // as it is.
    return hosts_.try_emplace(key, maximum_).first->second;
}

void HostBudgets::PokeWaiters(Host& host) {
    for (const platform::Waker* w : host.waiters)
        w->Poke();
}

bool HostBudgets::Acquire(const std::string& key, bool wait, const platform::Waker& stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stop.woken())
            return false;
        Host& host = For(key);
        const int64_t now = SteadyMs();
        if (host.budget.Take(now)) {
            peak_ = std::max(peak_, host.budget.inUse());
            return true;
        }
        if (!wait)
            return false;
        // A poke that comes between the unlock and the wait leaves the waker's descriptor
        // ready, so the wait sees it.
        const int64_t due = host.budget.RaiseDueMs();
        // The clamp keeps the value within an int for the cast. A due time already past gives 0,
        // so Take is tried again at once.
        const int64_t waitMs = due == INT64_MAX ? -1 : std::clamp<int64_t>(due - now, 0, INT_MAX);
        host.waiters.push_back(&stop);
        lock.unlock();
        stop.Wait(static_cast<int>(waitMs));
        lock.lock();
        std::vector<const platform::Waker*>& waiters = For(key).waiters;
        // Only this caller's own entry is removed; the loop then checks stop and tries Take again.
        waiters.erase(std::find(waiters.begin(), waiters.end(), &stop));
    }
}

void HostBudgets::Served(const std::string& key) {
    std::lock_guard lock(mutex_);
    Host& host = For(key);
    host.budget.Served();
    // An answer may let a waiter's budget earn a slot in time.
    PokeWaiters(host);
}

void HostBudgets::Idle(const std::string& key) {
    std::lock_guard lock(mutex_);
    For(key).budget.Idle();
}

void HostBudgets::Refused(const std::string& key) {
    std::lock_guard lock(mutex_);
    For(key).budget.Refused(SteadyMs());
}

void HostBudgets::Release(const std::string& key, bool served) {
    std::lock_guard lock(mutex_);
    Host& host = For(key);
    host.budget.Give(served);
    PokeWaiters(host);
}

bool HostBudgets::Serving(const std::string& key) {
    std::lock_guard lock(mutex_);
    return For(key).budget.serving() > 0;
}

int HostBudgets::Limit(const std::string& key) {
    std::lock_guard lock(mutex_);
    return For(key).budget.limit();
}

int HostBudgets::PeakInUse() const {
    std::lock_guard lock(mutex_);
    return peak_;
}

HostSlot& HostSlot::operator=(HostSlot&& o) noexcept {
    if (this != &o) {
        // The slot held before is returned first; o is left empty, so its own Release does
        // nothing.
        Release();
        budgets_ = std::exchange(o.budgets_, nullptr);
        key_ = std::move(o.key_);
        served_ = std::exchange(o.served_, false);
    }
    return *this;
}

void HostSlot::Served() {
    if (budgets_ && !served_) {
        budgets_->Served(key_);
        served_ = true;
    }
}

void HostSlot::Idle() {
    if (budgets_ && served_) {
        budgets_->Idle(key_);
        served_ = false;
    }
}

void HostSlot::Refused() {
    if (budgets_)
        budgets_->Refused(key_);
}

void HostSlot::Release() {
    // Clearing budgets_ makes a second Release do nothing. The served flag goes along with the
    // slot, so that Give also drops it from the serving count.
    if (budgets_)
        std::exchange(budgets_, nullptr)->Release(key_, std::exchange(served_, false));
}

}  // namespace engine
