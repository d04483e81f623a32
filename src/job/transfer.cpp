#include "job/transfer.h"

#include <chrono>
#include <memory>
#include <mutex>

#include "engine/proxy_address.h"
#include "engine/resume.h"
#include "engine/url.h"
#include "job/checksum.h"
#include "job/connection_settings.h"
#include "job/prefix_hasher.h"
#include "job/resume_record.h"
#include "platform/waker.h"

namespace job {
namespace {

using Clock = std::chrono::steady_clock;
// A kill costs at most about this much of the transfer.
constexpr auto kSaveInterval = std::chrono::seconds(1);
// The .part's data goes to the disk in steps of this while it arrives: the flush before
// the rename then waits for the last step alone (bench/get.sh, to the disk).
constexpr int64_t kWritebackBytes = 8 * 1024 * 1024;
// Reads grow up to this while the socket keeps them full, shared among the file's
// connections: a fast answer costs a few large reads and writes, and the buffers together
// stay this small whatever the file's length. On 1 GiB from loopback 192 KiB took a
// quarter off the processor time for no more peak memory; 256 KiB took a third for
// 0.4 MiB more (bench/get.sh).
constexpr size_t kMostPerRead = 192 * 1024;

// Follows one task for the job's thread: the progress as the bytes arrive (on the task's
// thread), and the end, which wakes the job.
class TransferObserver : public engine::TaskObserver {
  public:
    TransferObserver(JobProgress& progress, int64_t resumed) : progress_(progress), resumed_(resumed) {}

    // The .part was cleared before the task started, so a file standing there now is
    // another program's: leave it alone.
    engine::FileDecision FileExists(int, int64_t, int64_t) override { return engine::FileDecision::kAbandon; }
    void LengthKnown(int, int64_t length) override {
        length_ = length;
        progress_.Update(resumed_ + done_, length_);
        // The job's thread decides now whether the file is hashed as it arrives.
        {
            std::lock_guard lock(mutex_);
            lengthKnown_ = true;
        }
        news_.Poke();
    }
    void Data(int, int64_t bytes) override {
        done_ += bytes;
        progress_.Update(resumed_ + done_, length_);
        if (PrefixHasher* h = hasher_.load(std::memory_order_acquire))
            h->Wake();
    }
    // From now on the hasher hears of the data; it stays alive while the task runs.
    void HashWith(PrefixHasher* hasher) { hasher_.store(hasher, std::memory_order_release); }
    void Ended(const engine::TaskReport& report) override {
        {
            std::lock_guard lock(mutex_);
            report_ = report;
            ended_ = true;
        }
        news_.Poke();
    }

    // Waits for the end until `until`, or until the length becomes known or `interrupt` is
    // woken; true, with its report, once the task has ended.
    bool WaitForEnd(Clock::time_point until, const platform::Waker* interrupt, engine::TaskReport* report) {
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (ended_ || (lengthKnown_ && !lengthSeen_)) {
                    lengthSeen_ = lengthKnown_;
                    if (!ended_)
                        return false;
                    *report = report_;
                    return true;
                }
            }
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0 || (interrupt && interrupt->woken()))
                return false;
            // A poke that came since the look above leaves the descriptor ready.
            platform::WaitForAny({&news_, interrupt}, static_cast<int>(std::min<int64_t>(left, INT_MAX)));
        }
    }

  private:
    JobProgress& progress_;
    const int64_t resumed_;
    // The task's thread alone touches these two.
    int64_t done_ = 0;
    int64_t length_ = -1;

    std::mutex mutex_;
    platform::Waker news_;  // poked at the end and when the length is known
    bool ended_ = false;  // under mutex_, as are report_ and the two below
    engine::TaskReport report_;
    bool lengthKnown_ = false;
    bool lengthSeen_ = false;  // by WaitForEnd
    std::atomic<PrefixHasher*> hasher_{nullptr};
};

// The file's hasher, once the length is known and a digest is expected: the user's
// checksum, else the one the first answer stated.
std::unique_ptr<PrefixHasher> HasherFor(engine::Download& download,
                                        const std::string& path,
                                        const std::optional<engine::StatedDigest>& checksum) {
    const std::optional<engine::StatedDigest> expected =
        ExpectedDigest(checksum, engine::GetTaskReport(download).digest);
    if (!expected)
        return nullptr;
    return std::make_unique<PrefixHasher>(path, expected->algorithm, [&download] {
        const std::vector<engine::ByteRange> written = engine::GetWrittenRanges(download);
        return written.empty() || written.front().start != 0 ? int64_t{0} : int64_t{written.front().end};
    });
}

}  // namespace

Transferred Transfer(const std::string& audio,
                     const engine::ProxyAddress* proxy,
                     PartFile& part,
                     const JobSettings& s,
                     const std::optional<engine::ResumeFrom>& resume,
                     const engine::TaskPolicy& policy,
                     JobProgress& progress,
                     const std::function<void()>& started,
                     const std::optional<engine::StatedDigest>& checksum) {
    Transferred t;
    engine::DownloadRequest request;
    if (!engine::ParseUrl(audio, &request.url))
        return t;
    if (proxy)
        request.proxy = *proxy;
    request.targetPath = part.path();
    request.connections = policy.pinning == engine::Pinning::kLengthOnly ? 1 : s.connections;
    request.stopWait = kStopWaitMs;
    request.connectTimeout = kConnectTimeoutMs;
    request.sendTimeout = kSendTimeoutMs;
    request.receiveTimeout = kReceiveTimeoutMs;
    request.receiveBlock = kReceiveBlock;
    request.retry = s.retry;
    // The policy fits the requests to the file and leaves the .part to this program; the
    // run's shares and the sizes of its reads and writes go beside it.
    engine::TaskOptions& options = request.options;
    options.policy = policy;
    options.pool = s.pool;
    options.resume = resume;
    options.writebackBytes = kWritebackBytes;
    options.mostPerRead = kMostPerRead;
    options.budgets = s.budgets;
    options.rateLimit = s.rateLimit;
    options.backoffBaseMs = s.backoffBaseMs;
    options.maxWaitMs = s.maxWaitMs;

    const int64_t resumed = resume ? DoneBytes(resume->done) : 0;
    auto observer = std::make_shared<TransferObserver>(progress, resumed);
    auto download = std::make_unique<engine::Download>();
    if (!engine::StartTask(*download, std::move(request), observer))
        return t;
    t.added = true;
    started();

    std::vector<engine::ByteRange> saved = resume ? resume->done : std::vector<engine::ByteRange>();
    std::unique_ptr<PrefixHasher> hasher;
    bool hasherChosen = false;
    for (Clock::time_point next = Clock::now() + kSaveInterval;; next = Clock::now() + kSaveInterval) {
        const bool ended = observer->WaitForEnd(next, s.interrupted, &t.report);
        if (!hasherChosen && (ended || engine::GetTaskReport(*download).length >= 0)) {
            hasherChosen = true;
            hasher = HasherFor(*download, part.path(), checksum);
            observer->HashWith(hasher.get());
            if (hasher)
                hasher->Wake();  // for what arrived before
        }
        if (ended)
            break;
        if (s.interrupted && s.interrupted->woken()) {
            // Taken before the stop: the ranges only grow, so these are in the file.
            t.written = engine::GetWrittenRanges(*download);
            t.report = engine::GetTaskReport(*download);
            t.interrupted = true;
            if (hasher)
                hasher->Stop();  // it asks the task no more
            download.reset();    // stops the task within its stopWait
            break;
        }
        const engine::TaskReport now = engine::GetTaskReport(*download);
        // The latest wait of a connection, for the live line.
        if (now.waitStatus >= 0)
            progress.Waiting(now.waitStatus, Clock::time_point(std::chrono::milliseconds(now.waitUntilMs)));
        if (now.length > 0) {
            std::vector<engine::ByteRange> written = engine::GetWrittenRanges(*download);
            if (written != saved && part.Save(now.length, now.validators, written))
                saved = std::move(written);
        }
    }
    if (!t.interrupted)
        t.written = engine::GetWrittenRanges(*download);
    if (hasher && t.report.complete)
        t.hashed =
            engine::StatedDigest{ExpectedDigest(checksum, t.report.digest)->algorithm, hasher->Finish(t.report.length)};
    hasher.reset();  // before the task it asks
    if (resume) {
        // A task that failed before it opened the file still leaves the earlier bytes there.
        t.written.insert(t.written.end(), resume->done.begin(), resume->done.end());
        t.written = engine::MergeRanges(std::move(t.written));
    }
    return t;
}

}  // namespace job
