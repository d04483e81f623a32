/*
 * Builds Mutex and CondVar on std::mutex and std::condition_variable constructed by placement new
 * into raw byte buffers and reached through std::launder. The destructors end those objects
 * explicitly. CondVar's waits adopt the Mutex's inner std::mutex into a temporary unique_lock and
 * release it afterwards, so the caller's lock keeps ownership.
 */
#include "platform/lock.h"

#include <condition_variable>
#include <new>

namespace platform {
namespace {

// The build fails if a standard type is larger than 64 bytes or more strictly aligned than
// max_align_t.
static_assert(sizeof(std::mutex) <= 64 && alignof(std::mutex) <= alignof(std::max_align_t));
static_assert(sizeof(std::condition_variable) <= 64);

std::mutex& Of(unsigned char* raw) {
    return *std::launder(reinterpret_cast<std::mutex*>(raw));
}

}  // namespace

Mutex::Mutex() {
    new (raw_) std::mutex;
}
Mutex::~Mutex() {
    Of(raw_).~mutex();
}
void Mutex::lock() {
    Of(raw_).lock();
}
void Mutex::unlock() {
    Of(raw_).unlock();
}
bool Mutex::try_lock() {
    return Of(raw_).try_lock();
}

namespace {
std::condition_variable& Cv(unsigned char* raw) {
    return *std::launder(reinterpret_cast<std::condition_variable*>(raw));
}
}  // namespace

CondVar::CondVar() {
    new (raw_) std::condition_variable;
}
CondVar::~CondVar() {
    Cv(raw_).~condition_variable();
}
void CondVar::notify_one() {
    Cv(raw_).notify_one();
}
void CondVar::notify_all() {
    Cv(raw_).notify_all();
}

void CondVar::wait(std::unique_lock<Mutex>& lock) {
    // adopt_lock takes the already held mutex without locking it again; release() keeps inner's
    // destructor from unlocking it, leaving the caller's lock in charge.
    std::unique_lock<std::mutex> inner(Of(lock.mutex()->raw_), std::adopt_lock);
    Cv(raw_).wait(inner);
    inner.release();
}

// Returns after ms milliseconds, a notification or a spurious wakeup, with the mutex held again in
// every case.
void CondVar::WaitMs(std::unique_lock<Mutex>& lock, int64_t ms) {
    std::unique_lock<std::mutex> inner(Of(lock.mutex()->raw_), std::adopt_lock);
    Cv(raw_).wait_for(inner, std::chrono::milliseconds(ms));
    inner.release();
}

}  // namespace platform
