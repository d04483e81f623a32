#include "job/prefix_hasher.h"

#include <algorithm>

namespace job {
namespace {

// Reads of this size keep a processor's SHA instructions busy and the buffer small.
constexpr size_t kReadSize = 256 * 1024;

}  // namespace

PrefixHasher::PrefixHasher(const std::string& path,
                           platform::DigestAlgorithm algorithm,
                           std::function<int64_t()> prefix)
    : path_(path), hasher_(algorithm), prefix_(std::move(prefix)) {
    thread_ = std::thread([this] { Run(); });
}

void PrefixHasher::Stop() {
    stop_.store(true);
    { std::lock_guard lock(mutex_); }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void PrefixHasher::Wake() {
    if (pending_.exchange(true))
        return;  // awake already, or told so and not yet looked
    // Taken so that the thread is either before its look at the flag or in its wait.
    { std::lock_guard lock(mutex_); }
    wake_.notify_one();
}

std::string PrefixHasher::Finish(int64_t length) {
    std::unique_lock lock(mutex_);
    finishAt_ = length;
    wake_.notify_all();
    wake_.wait(lock, [&] { return done_ || stop_.load(); });
    return done_ ? result_ : std::string();
}

void PrefixHasher::Run() {
    for (;;) {
        int64_t finishAt;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stop_.load() || pending_.load() || finishAt_ >= 0; });
            if (stop_.load())
                return;
            finishAt = finishAt_;
        }
        pending_.store(false);
        if (finishAt >= 0) {
            const bool read = HashUpTo(finishAt);
            std::string digest = read ? hasher_.Finish() : std::string();
            std::lock_guard lock(mutex_);
            result_ = std::move(digest);
            done_ = true;
            wake_.notify_all();
            return;
        }
        HashUpTo(prefix_());
    }
}

bool PrefixHasher::HashUpTo(int64_t end) {
    if (failed_)
        return false;
    if (!reader_ && !platform::OpenFileReader(path_, &reader_)) {
        failed_ = true;
        return false;
    }
    if (!buffer_)
        buffer_ = std::make_unique<char[]>(kReadSize);
    for (int64_t at = hashed_.load(); at < end;) {
        if (stop_.load())
            return false;
        const size_t want = static_cast<size_t>(std::min<int64_t>(end - at, static_cast<int64_t>(kReadSize)));
        size_t got = 0;
        if (!reader_->ReadAt(at, buffer_.get(), want, &got) || got == 0) {
            failed_ = true;  // an error, or a file shorter than its bytes said
            return false;
        }
        hasher_.Update(buffer_.get(), got);
        at += static_cast<int64_t>(got);
        hashed_.store(at);
    }
    return true;
}

}  // namespace job
