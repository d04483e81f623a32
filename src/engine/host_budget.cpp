#include "engine/host_budget.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "engine/steady_time.h"

namespace engine {
namespace {

// A waiter looks again this often: a budget may earn a slot with time alone.
constexpr auto kRecheck = std::chrono::milliseconds(100);

}  // namespace

bool HostBudget::Take(int64_t nowMs) {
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
    return hosts_.try_emplace(key, maximum_).first->second;
}

bool HostBudgets::Acquire(const std::string& key, bool wait, const std::atomic<bool>& stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stop.load())
            return false;
        HostBudget& b = For(key).budget;
        if (b.Take(SteadyMs())) {
            peak_ = std::max(peak_, b.inUse());
            return true;
        }
        if (!wait)
            return false;
        freed_.wait_for(lock, kRecheck);
    }
}

void HostBudgets::Served(const std::string& key) {
    std::lock_guard lock(mutex_);
    For(key).budget.Served();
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
    {
        std::lock_guard lock(mutex_);
        For(key).budget.Give(served);
    }
    freed_.notify_all();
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
    if (budgets_)
        std::exchange(budgets_, nullptr)->Release(key_, std::exchange(served_, false));
}

}  // namespace engine
