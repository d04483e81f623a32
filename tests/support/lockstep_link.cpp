#include "support/lockstep_link.h"

#include <algorithm>
#include <atomic>

namespace testsupport {
namespace {

std::atomic<int64_t> nowUs{0};

// How long a step may wait for bytes the client never takes before its count stands.
constexpr auto kGiveUp = std::chrono::milliseconds(500);
// How long the start waits for the answers it was told of, so that a client that never
// opens them shows as a failure rather than a hang.
constexpr auto kStartGiveUp = std::chrono::seconds(20);

}  // namespace

LockstepLink::LockstepLink(int bytesPerSecond, Pace pace, int64_t stepUs)
    : bytesPerSecond_(bytesPerSecond), pace_(pace), stepUs_(stepUs), lastStep_(std::chrono::steady_clock::now()) {
    nowUs.store(0);
}

LockstepLink::~LockstepLink() = default;

void LockstepLink::StartWith(size_t answers) {
    std::lock_guard lock(mutex_);
    needLive_ = answers;
}

int64_t LockstepLink::NowUs() {
    return nowUs.load(std::memory_order_acquire);
}

bool LockstepLink::Send(Connection& c, std::string_view bytes) {
    std::unique_lock lock(mutex_);
    const auto flow = flows_.emplace(flows_.end());
    cv_.notify_all();
    bool ok = true;
    for (size_t at = 0; at < bytes.size();) {
        // The client drops answers without a word: look at the peer now and then.
        if (!cv_.wait_for(lock, std::chrono::milliseconds(5), [&] { return flow->quota > 0; })) {
            if (c.Stopping() || c.PeerGone()) {
                ok = false;
                break;
            }
            continue;
        }
        const size_t n = std::min(static_cast<size_t>(flow->quota), bytes.size() - at);
        // Counted before it goes, so that no step finds it neither owed nor sent.
        flow->sent += static_cast<int64_t>(n);
        flow->quota = 0;
        lock.unlock();
        ok = c.Send(bytes.substr(at, n));
        lock.lock();
        at += n;
        cv_.notify_all();
        if (!ok)
            break;
    }
    if (ok) {
        credited_ += flow->sent;
    } else {
        // What the client had taken by the last step is all that is sure.
        credited_ += flow->confirmed;
        needLive_ = liveAtStep_ + 1;
    }
    flows_.erase(flow);
    cv_.notify_all();
    return ok;
}

void LockstepLink::Step(int64_t taken) {
    std::unique_lock lock(mutex_);
    const bool spent = std::none_of(flows_.begin(), flows_.end(), [](const Flow& f) { return f.quota > 0; });
    int64_t expected = credited_;
    for (const Flow& f : flows_)
        expected += f.sent;
    if (!flows_.empty() && spent && flows_.size() >= needLive_ && taken >= expected) {
        Advance();
        return;
    }
    const auto giveUp = nowUs.load() == 0 && flows_.size() < needLive_ ? kStartGiveUp : kGiveUp;
    if (!flows_.empty() && spent && std::chrono::steady_clock::now() - lastStep_ > giveUp) {
        credited_ -= std::max<int64_t>(expected - taken, 0);
        Advance();
        return;
    }
    cv_.wait_for(lock, std::chrono::milliseconds(1));
}

void LockstepLink::Advance() {
    nowUs.fetch_add(stepUs_, std::memory_order_release);
    lastStep_ = std::chrono::steady_clock::now();
    liveAtStep_ = flows_.size();
    needLive_ = 0;
    const int64_t perStep = std::max<int64_t>(1, int64_t{bytesPerSecond_} * stepUs_ / 1000000);
    const int64_t share =
        pace_ == Pace::kShared ? std::max<int64_t>(1, perStep / static_cast<int64_t>(flows_.size())) : perStep;
    for (Flow& f : flows_) {
        f.confirmed = f.sent;
        f.quota = share;
    }
    cv_.notify_all();
}

}  // namespace testsupport
