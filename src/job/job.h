// One address from start to end: the page resolved (unless it is the audio address
// itself), the file name, the engine's download into NAME.part (continuing one that an
// earlier run left), the rename to NAME. Runs on a thread of its own; the display reads
// its progress from another.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "job/host_pacing.h"
#include "job/name_claims.h"
#include "job/proxy_choice.h"
#include "platform/waker.h"
#include "engine/connection_pool.h"
#include "engine/content_digest.h"
#include "engine/download_request.h"

namespace engine {
class HostBudgets;
class RateLimiter;
}  // namespace engine

namespace job {

struct JobSettings {
    std::string folder;     // the engine's form (platform/file_system.h)
    std::string mediaHost;  // of the audio address composed from a page
    std::string fileName;   // the engine's form; empty: the name the audio address gives
    int connections = 5;
    bool rename = false;      // --exists rename; else an existing file is skipped
    bool noContinue = false;  // --no-continue: a .part left by an earlier run is replaced
    const platform::Waker* interrupted = nullptr;
    const ProxyChoice* proxies = nullptr;  // nothing: every address direct
    // Open connections shared by the jobs of the run, so that a list of files from one
    // server does not pay a connect per file; none: every file connects afresh.
    std::shared_ptr<engine::ConnectionPool> pool;
    engine::RetryPolicy retry;  // of each connection of the audio download
    // The run's politeness towards its hosts: one budget of connections per host, one
    // bandwidth cap, the pause between the files of a host; none of them: no limit.
    std::shared_ptr<engine::HostBudgets> budgets;
    std::shared_ptr<engine::RateLimiter> rateLimit;
    std::shared_ptr<HostPacing> pacing;
    // A list's files reach the disk in groups, whose one sync writes their data; a single
    // file starts its writeback itself as soon as it is complete.
    bool finishInGroups = false;
    int backoffBaseMs = 1000;  // the first wait after a temporary answer that names none
    int maxWaitMs = 60000;     // the longest wait a server may ask for
};

enum class Outcome { kComplete, kSkipped, kFailed };

// The failures that the terminal program's exit status tells apart from the others.
enum class FailureKind {
    kOther,
    kChecksum,  // the file did not match the user's checksum or its server's digest
    kChanged,   // the file kept changing on the server during the download
};

struct JobResult {
    std::string address;       // as given (UTF-8), a password in it as "***"
    std::string audioAddress;  // UTF-8, a password as "***"; empty when none was found
    std::string file;          // UTF-8; empty when no name was found
    int64_t bytes = 0;         // of the file, for a complete or skipped one
    double seconds = 0;
    Outcome outcome = Outcome::kFailed;
    std::string reason;  // empty for complete
    FailureKind failureKind = FailureKind::kOther;  // of a failed one
    int64_t resumedBytes = 0;  // already in the .part from an earlier run
    bool partKept = false;     // a failure left NAME.part and its record for the next run
    std::string restart;       // why the download started over (an earlier run's .part given up, or
                               // the file changed on the server); empty if it did not
    int retries = 0;           // requests asked again after a failure or a temporary answer
    // A complete download whose .part still has to reach the disk and take its name: the
    // caller hands the result to a Finisher (finisher.h) before it is final.
    struct Naming {
        std::string part;    // the .part, whose data must be on the disk before it is renamed
        std::string folder;  // that holds it and the name, flushed once the name is given
        // Renames the .part when its data are on the disk (`flushed`), else fails the result;
        // a rename that fails fails the result too.
        std::function<void(bool flushed, JobResult&)> rename;
    };
    Naming finish;  // its `rename` is empty when nothing is left to do
};

// What the display shows of a running job. The job's thread writes (the bytes of the
// download come from the engine's task thread), the display reads.
class JobProgress {
  public:
    enum class State { kIdle, kResolving, kDownloading };
    void Begin(const std::string& address);  // resolving from now on
    void Started(const std::string& file, std::chrono::steady_clock::time_point at);
    void Update(int64_t done, int64_t length);
    // A wait before the next request: after an answer with `status` (0: a network failure,
    // kPacing: the pause between files of a host), until `until`.
    static constexpr int kPacing = -2;
    void Waiting(int status, std::chrono::steady_clock::time_point until);
    // The wait going on now, if any.
    bool Wait(int* status, std::chrono::steady_clock::time_point* until) const;
    void End();
    State state() const { return state_.load(); }
    std::string Address() const;
    std::string File() const;
    int64_t Done() const { return done_.load(); }
    int64_t Length() const { return length_.load(); }  // -1 while unknown
    std::chrono::steady_clock::time_point Since() const;

  private:
    mutable std::mutex mutex_;
    std::string address_;
    std::string file_;
    std::chrono::steady_clock::time_point since_;
    int waitStatus_ = -1;  // under mutex_, as is waitUntil_
    std::chrono::steady_clock::time_point waitUntil_;
    std::atomic<State> state_{State::kIdle};
    std::atomic<int64_t> done_{0};
    std::atomic<int64_t> length_{-1};
};

// Called when the download proper starts (the display prints its start line then), and
// again when it starts over.
using StartNotice = void (*)(void* context, const JobResult& soFar);

// Begins `progress` once the address is taken (an address of a scheme it does not fetch is
// refused first).
// `checksum` is the user's for this address: the file is held to it rather than to the
// digest its server states.
JobResult RunJob(const std::string& address,
                 const JobSettings& settings,
                 NameClaims& claims,
                 JobProgress& progress,
                 StartNotice notice,
                 void* context,
                 const std::optional<engine::StatedDigest>& checksum = std::nullopt);

}  // namespace job
