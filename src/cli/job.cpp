#include "cli/job.h"

#include <condition_variable>
#include <memory>
#include <mutex>

#include "cli/address_kind.h"
#include "cli/failure_reason.h"
#include "cli/utf8.h"
#include "download/download_settings.h"
#include "download/file_name.h"
#include "download/task_record.h"
#include "engine/download.h"
#include "engine/events.h"
#include "engine/proxy_address.h"
#include "platform/file_system.h"
#include "platform/http_fetch.h"
#include "platform/output_file.h"
#include "resolve/track_address.h"

namespace cli {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPollInterval = std::chrono::milliseconds(50);
// A file is split only into pieces of at least this size: below it, one connection ends
// sooner than several that each pay a connect and a request (bench/cli.sh).
constexpr int32_t kMinBytesPerConnection = 1024 * 1024;

// Event 4 of any task wakes the waiting jobs, so that a list of short files does not
// spend a poll interval at the end of each.
std::mutex endMutex;
std::condition_variable endSignal;
uint64_t tasksEnded = 0;

int32_t OnEngineEvent(int32_t code, int32_t, int32_t, int32_t, int32_t) {
    // The engine asks before it writes over a file; the .part was cleared before the task
    // started, so one standing there now is another program's: leave it alone.
    if (code == engine::kEventFileExists)
        return 1;
    if (code == engine::kEventTaskEnded) {
        {
            std::lock_guard lock(endMutex);
            ++tasksEnded;
        }
        endSignal.notify_all();
    }
    return 0;
}

// Waits for the next event 4 of any task, at most `interval`; true when one came.
bool WaitForAnEnd(uint64_t* seen, std::chrono::milliseconds interval) {
    std::unique_lock lock(endMutex);
    endSignal.wait_for(lock, interval, [&] { return tasksEnded != *seen; });
    const bool came = tasksEnded != *seen;
    *seen = tasksEnded;
    return came;
}

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string ProxyFor(const JobSettings& s, const std::string& address) {
    return s.proxies ? s.proxies->For(address) : std::string();
}

// " through the proxy NAME" for a reason, without the proxy's user and password.
std::string Through(const std::string& proxy) {
    engine::ProxyAddress p;
    if (proxy.empty() || !engine::ParseProxyAddress(proxy, &p))
        return std::string();
    return " through the proxy " + engine::ProxyForDisplay(p);
}

// An HTTP proxy's answer about its credentials: 407, or 401 when they were sent (tinyproxy
// answers wrong ones so).
bool ProxyAuthStatus(const std::string& proxy, int status) {
    engine::ProxyAddress p;
    return engine::ParseProxyAddress(proxy, &p) && p.http() && (status == 407 || (status == 401 && p.user));
}

std::string ProxyAuthText(const std::string& proxy, int status) {
    engine::ProxyAddress p;
    engine::ParseProxyAddress(proxy, &p);
    return std::string(p.user ? "the proxy refused the user name and password"
                              : "the proxy wants a user name and password") +
           " (HTTP " + std::to_string(status) + ")";
}

// The audio address of a page, or why there is none.
bool Resolve(const std::string& page, const JobSettings& s, std::string* audio, std::string* reason) {
    const std::string proxy = ProxyFor(s, page);
    platform::FetchResult fetched = platform::HttpGet(page, s.interrupted, &proxy);
    if (s.interrupted && s.interrupted->load()) {
        *reason = "interrupted";
        return false;
    }
    if (fetched.tunnelStatus != 0) {
        *reason = "page could not be fetched" + Through(proxy) + ": " +
                  (ProxyAuthStatus(proxy, fetched.tunnelStatus)
                       ? ProxyAuthText(proxy, fetched.tunnelStatus)
                       : "the proxy refused the connection (HTTP " + std::to_string(fetched.tunnelStatus) + ")");
        return false;
    }
    if (fetched.status == 0 || (fetched.status == 200 && !fetched.error.empty())) {
        *reason =
            "page could not be fetched" + Through(proxy) + ": " + (fetched.error.empty() ? "no answer" : fetched.error);
        return false;
    }
    if (!proxy.empty() && ProxyAuthStatus(proxy, fetched.status)) {
        *reason = "page could not be fetched" + Through(proxy) + ": " + ProxyAuthText(proxy, fetched.status);
        return false;
    }
    if (fetched.status != 200) {
        *reason = "page could not be fetched: HTTP " + std::to_string(fetched.status);
        return false;
    }
    std::string id = TrackIdOf(DecodePage(std::move(fetched.body)));
    if (id.empty()) {
        *reason = "no track identifier on the page";
        return false;
    }
    *audio = AudioAddress(id, s.mediaHost);
    return true;
}

}  // namespace

void JobProgress::Begin(const std::string& address) {
    {
        std::lock_guard lock(mutex_);
        address_ = address;
    }
    Update(0, -1);
    state_.store(State::kResolving);
}

void JobProgress::Started(const std::string& file, Clock::time_point at) {
    {
        std::lock_guard lock(mutex_);
        file_ = file;
        since_ = at;
    }
    state_.store(State::kDownloading);
}

void JobProgress::End() {
    state_.store(State::kIdle);
}

std::string JobProgress::Address() const {
    std::lock_guard lock(mutex_);
    return address_;
}

void JobProgress::Update(int64_t done, int64_t length) {
    done_.store(done);
    length_.store(length);
}

std::string JobProgress::File() const {
    std::lock_guard lock(mutex_);
    return file_;
}

Clock::time_point JobProgress::Since() const {
    std::lock_guard lock(mutex_);
    return since_;
}

JobResult RunJob(const std::string& address,
                 const JobSettings& s,
                 NameClaims& claims,
                 JobProgress& progress,
                 StartNotice notice,
                 void* context) {
    const Clock::time_point start = Clock::now();
    JobResult r;
    r.address = address;
    auto fail = [&](std::string reason) {
        r.outcome = Outcome::kFailed;
        r.reason = std::move(reason);
        r.seconds = Since(start);
        return r;
    };

    // Inside, texts are code page 936, as the window has them.
    const std::string given = Utf8ToCp936(address);
    const bool direct = IsDirectAudioAddress(given);
    std::string audio = direct ? given : std::string();
    std::string reason;
    if (!direct && !Resolve(given, s, &audio, &reason))
        return fail(reason);
    r.audioAddress = Cp936ToUtf8(audio);

    std::string name;
    if (!platform::FileNameForSystem(FileNameOf(direct ? WithoutQuery(audio) : audio), &name))
        return fail("no usable file name in the audio address");

    std::string target;
    if (s.rename) {
        if (!claims.ClaimFree(s.folder, name, &target))
            return fail("no free name for the file");
    } else {
        target = platform::JoinPath(s.folder, name);
        claims.Claim(target);
    }
    ClaimedName held(claims, target);
    r.file = platform::PathForDisplay(target);
    if (!s.rename && platform::PathTaken(target)) {
        int64_t length = 0;
        if (platform::ReadableFileLength(target, &length))
            r.bytes = length;
        r.outcome = Outcome::kSkipped;
        r.reason = "exists";
        r.seconds = Since(start);
        return r;
    }

    // A .part left by an earlier run is never taken as the file: it is replaced.
    const std::string part = target + ".part";
    if (!platform::RemoveFile(part))
        return fail(std::string("cannot remove the old ").append(platform::PathForDisplay(part)));
    if (s.interrupted && s.interrupted->load())
        return fail("interrupted");

    std::unique_ptr<engine::TaskParam> param = NewTaskParam();
    ApplyDownloadSettings(*param, s.connections, OnEngineEvent);
    param->address = audio;
    param->targetPath = part;
    auto download = std::make_unique<engine::Download>();
    // Requests that fit the file: as many connections as its length is worth, block
    // requests for exactly the block, connections kept open for the next block or file.
    engine::TaskOptions options;
    options.minBytesPerConnection = kMinBytesPerConnection;
    options.closedRanges = true;
    options.keepAlive = true;
    options.pool = s.pool;
    options.hostNotFoundIsFinal = true;
    options.proxy = ProxyFor(s, audio);
    engine::ProxyAddress proxy;
    const bool viaProxy = !options.proxy.empty() && engine::ParseProxyAddress(options.proxy, &proxy);
    if (!engine::AddTask(*download, *param, options))
        return fail("audio download failed: not a download address");
    // The live line names the file alone; the folder is the same for all.
    progress.Started(r.file.substr(r.file.find_last_of("/\\") + 1), Clock::now());
    if (notice)
        notice(context, r);

    engine::TaskReport report;
    bool interrupted = false;
    uint64_t seen = 0;
    WaitForAnEnd(&seen, std::chrono::milliseconds(0));
    std::chrono::milliseconds wait = kPollInterval;
    for (;;) {
        report = engine::GetTaskReport(*download);
        if (report.ended)
            break;
        progress.Update(engine::GetDoneLength(*download), report.length);
        if (s.interrupted && s.interrupted->load()) {
            interrupted = true;
            download.reset();  // stops the task within its stopWait
            break;
        }
        // The object is busy until the call for event 4 has returned: after an event 4,
        // look again soon.
        wait = WaitForAnEnd(&seen, wait) ? std::chrono::milliseconds(1) : kPollInterval;
    }
    if (interrupted) {
        // Cleared before the task started, so what stands there now is the task's own.
        platform::RemoveFile(part);
        return fail("interrupted");
    }
    if (!report.complete) {
        // A file that the engine found in its way, or could not create, is not its own.
        if (report.fileCreated)
            platform::RemoveFile(part);
        return fail(AudioFailureReason(report, viaProxy ? &proxy : nullptr));
    }
    switch (platform::RenameNoReplace(part, target)) {
        case platform::RenameStatus::kOk:
            break;
        case platform::RenameStatus::kExists:
            platform::RemoveFile(part);
            return fail(r.file + " appeared meanwhile and was left alone");
        case platform::RenameStatus::kFailed:
            platform::RemoveFile(part);
            return fail("cannot rename the .part file to " + r.file);
    }
    r.outcome = Outcome::kComplete;
    r.bytes = report.length;
    r.seconds = Since(start);
    return r;
}

}  // namespace cli
