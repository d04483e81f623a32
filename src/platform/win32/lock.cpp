/*
 * Mutex and CondVar over Windows slim reader/writer locks and condition variables, each built in
 * place in its object's raw_ bytes and reached through std::launder.
 */
#include "platform/lock.h"

#include <windows.h>

#include <new>

namespace platform {
namespace {

// Compilation stops if either Windows object is larger than 64 bytes.
static_assert(sizeof(SRWLOCK) <= 64 && sizeof(CONDITION_VARIABLE) <= 64);

SRWLOCK* Of(unsigned char* raw) {
    return std::launder(reinterpret_cast<SRWLOCK*>(raw));
}
CONDITION_VARIABLE* Cv(unsigned char* raw) {
    return std::launder(reinterpret_cast<CONDITION_VARIABLE*>(raw));
}

}  // namespace

Mutex::Mutex() {
    // Placement new starts the SRWLOCK's lifetime in raw_; the destructor is defaulted because a
    // slim lock needs no release.
    InitializeSRWLock(new (raw_) SRWLOCK);
}
Mutex::~Mutex() = default;
void Mutex::lock() {
    AcquireSRWLockExclusive(Of(raw_));
}
void Mutex::unlock() {
    ReleaseSRWLockExclusive(Of(raw_));
}
bool Mutex::try_lock() {
    return TryAcquireSRWLockExclusive(Of(raw_)) != 0;
}

CondVar::CondVar() {
    InitializeConditionVariable(new (raw_) CONDITION_VARIABLE);
}
CondVar::~CondVar() = default;
void CondVar::notify_one() {
    WakeConditionVariable(Cv(raw_));
}
void CondVar::notify_all() {
    WakeAllConditionVariable(Cv(raw_));
}

// The Mutex behind the unique_lock must be held; flag 0 waits in exclusive mode. Wakeups can be
// spurious, so callers must recheck their condition.
void CondVar::wait(std::unique_lock<Mutex>& lock) {
    SleepConditionVariableSRW(Cv(raw_), Of(lock.mutex()->raw_), INFINITE, 0);
}

void CondVar::WaitMs(std::unique_lock<Mutex>& lock, int64_t ms) {
    // The wait is capped at INFINITE - 1 ms so that a long timeout never becomes an endless wait;
    // 5000 ms stays 5000.
    const DWORD wait = ms >= INFINITE - 1 ? INFINITE - 1 : static_cast<DWORD>(ms);
    SleepConditionVariableSRW(Cv(raw_), Of(lock.mutex()->raw_), wait, 0);
}

}  // namespace platform
