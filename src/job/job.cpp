#include "job/job.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>

#include "job/address_kind.h"
#include "job/checksum.h"
#include "job/prefix_hasher.h"
#include "job/failure_reason.h"
#include "job/part_file.h"
#include "job/resume_record.h"
#include "job/transfer.h"
#include "job/page_route.h"
#include "text/utf8.h"
#include "job/file_name.h"
#include "engine/resume.h"
#include "engine/steady_time.h"
#include "engine/url.h"
#include "platform/file_system.h"
#include "platform/output_file.h"
#include "platform/waker.h"
#include "job/track_address.h"

namespace job {
namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::optional<ChosenProxy> ProxyFor(const JobSettings& s, const std::string& address) {
    return s.proxies ? s.proxies->RouteFor(address) : std::nullopt;
}

// The audio address of a page, or why there is none.
bool Resolve(const std::string& page, const JobSettings& s, std::string* audio, std::string* reason) {
    const std::optional<ChosenProxy> route = ProxyFor(s, page);
    PageFetched fetched = FetchPageOnRoute(page, route ? &*route : nullptr, s.interrupted);
    if (s.interrupted && s.interrupted->woken()) {
        *reason = "interrupted";
        return false;
    }
    *reason = PageFailureReason(fetched, route ? &route->address : nullptr);
    if (!reason->empty())
        return false;
    std::string id = TrackIdOf(DecodePage(std::move(fetched.body)));
    if (id.empty()) {
        *reason = "no track identifier on the page";
        return false;
    }
    // Not a track: it would name a file with these bytes and show them to the user.
    if (HoldsControl(id)) {
        *reason = "the page's track identifier holds control characters";
        return false;
    }
    *audio = AudioAddress(id, s.mediaHost);
    return true;
}


// Waits for the host's turn, shown on the job's line; false when interrupted meanwhile.
bool PauseForHost(HostPacing& pacing,
                  const std::string& host,
                  const platform::Waker* interrupted,
                  JobProgress& progress) {
    const int64_t at = pacing.Reserve(host, engine::SteadyMs());
    const Clock::time_point until{std::chrono::milliseconds(at)};
    progress.Waiting(JobProgress::kPacing, until);
    const platform::Waker& stop = interrupted ? *interrupted : platform::NeverWoken();
    for (int64_t left; (left = at - engine::SteadyMs()) > 0;) {
        if (stop.Wait(static_cast<int>(std::min<int64_t>(left, INT_MAX))))
            return false;
    }
    progress.Waiting(-1, until);
    return true;
}

// Gives the .part its name, once its data are on the disk: after a power cut a file is at
// worst still NAME.part, never NAME with holes. The folder is flushed after (finisher.h).
void NamePart(PartFile part, const std::string& target, bool flushed, Clock::time_point start, JobResult* r) {
    const platform::RenameStatus renamed =
        flushed ? platform::RenameNoReplace(part.path(), target) : platform::RenameStatus::kFailed;
    switch (renamed) {
        case platform::RenameStatus::kOk:
            part.DropRecord();
            break;
        case platform::RenameStatus::kExists:
            part.Discard();
            r->outcome = Outcome::kFailed;
            r->reason = r->file + " appeared meanwhile and was left alone";
            break;
        case platform::RenameStatus::kFailed:
            part.Discard();
            r->outcome = Outcome::kFailed;
            r->reason = flushed ? "cannot rename the .part file to " + r->file
                                : "cannot write " + platform::PathForDisplay(part.path()) + " to the disk";
            break;
    }
    r->seconds = Since(start);
}

// Why the complete file fails the digest it is held to, if one is; empty when it passes.
// The digest was taken as the file arrived; a file that arrived whole before this run (or
// by another algorithm) is read once now.
std::string CheckDigest(const std::string& path,
                        const Transferred& t,
                        const std::optional<engine::StatedDigest>& checksum) {
    const std::optional<engine::StatedDigest> expected = ExpectedDigest(checksum, t.report.digest);
    if (!expected)
        return std::string();
    std::string hashed;
    if (t.hashed && t.hashed->algorithm == expected->algorithm) {
        hashed = t.hashed->bytes;
    } else {
        PrefixHasher whole(path, expected->algorithm, [] { return int64_t{0}; });
        hashed = whole.Finish(t.report.length);
    }
    return DigestMismatch(*expected, checksum.has_value(), hashed);
}

// Fetches the audio into NAME.part, continuing what an earlier run left there when it can,
// and renames the finished .part to the target.
JobResult Download(const std::string& audio,
                   const std::string& target,
                   std::shared_ptr<ClaimedName> held,
                   const JobSettings& s,
                   JobProgress& progress,
                   StartNotice notice,
                   void* context,
                   Clock::time_point start,
                   JobResult r,
                   const std::optional<engine::StatedDigest>& checksum) {
    auto fail = [&](std::string reason) {
        r.outcome = Outcome::kFailed;
        r.reason = std::move(reason);
        r.seconds = Since(start);
        return r;
    };
    const std::optional<ChosenProxy> route = ProxyFor(s, audio);
    // The record names the address without its password: it is a file anyone may read.
    PartFile part(target + ".part", engine::AddressForDisplay(audio));
    engine::ResumeFrom from;
    std::optional<engine::ResumeFrom> resume;
    switch (part.Prepare(s.noContinue, &from, &r.restart)) {
        case PartFile::Start::kBlocked:
            return fail(std::string("cannot remove the old ").append(platform::PathForDisplay(part.path())));
        case PartFile::Start::kResume:
            resume = from;
            break;
        case PartFile::Start::kFresh:
            break;
    }
    if (s.interrupted && s.interrupted->woken())
        return fail("interrupted");

    // The pause between the files of one host, before the first request of this one.
    const std::string host = s.pacing ? PacingKey(audio) : std::string();
    if (s.pacing && !PauseForHost(*s.pacing, host, s.interrupted, progress))
        return fail("interrupted");

    Transferred t;
    // Every block is held to the first answer's version. A change starts the file again on
    // the new one; a second change in this run says more of the server's validators than of
    // its file (mirrors with a tag per edge, tokenised addresses), so the last try trusts
    // them no more and takes the file in one answer, as curl and wget do.
    engine::TaskPolicy policy = engine::TaskPolicy::Terminal();
    int changes = 0;
    for (;;) {
        r.resumedBytes = resume ? DoneBytes(resume->done) : 0;
        if (resume && engine::MissingRanges(resume->length, resume->done).empty()) {
            // Every byte arrived before; only the rename was left to do.
            t.report.complete = true;
            t.report.length = resume->length;
            break;
        }
        // The live line names the file alone; the folder is the same for all.
        t = Transfer(
            audio, route ? &route->address : nullptr, part, s, resume, policy, progress,
            [&] {
                progress.Started(r.file.substr(r.file.find_last_of("/\\") + 1), Clock::now());
                if (notice)
                    notice(context, r);
            },
            checksum);
        if (!t.added)
            return fail("audio download failed: not a download address");
        if (t.interrupted || t.report.failure != engine::Failure::kChanged)
            break;
        // The server's file is another one now: what the .part holds is of no use, and
        // none of it may be continued later.
        if (!part.Discard())
            return fail(std::string("cannot remove the old ").append(platform::PathForDisplay(part.path())));
        if (policy.pinning == engine::Pinning::kLengthOnly) {
            r.failureKind = FailureKind::kChanged;
            return fail("the file changed on the server during the download");
        }
        if (++changes == 1) {
            r.restart = "the file on the server changed";
        } else {
            r.restart = "the server's validators changed again; once more on one connection";
            policy = policy.HoldingLengthOnly();
        }
        resume.reset();
    }
    if (s.pacing)
        s.pacing->Ended(host, engine::SteadyMs());
    r.retries = t.report.retries;
    if (t.interrupted || !t.report.complete) {
        const std::string reason =
            t.interrupted ? "interrupted" : AudioFailureReason(t.report, route ? &route->address : nullptr);
        // A full disk leaves nothing to continue into; else what arrived is kept for the next run.
        if (t.report.failure != engine::Failure::kDiskFull && DoneBytes(t.written) > 0 && t.report.length > 0 &&
            part.Save(t.report.length, t.report.validators, t.written)) {
            r.partKept = true;
        } else if (resume || t.report.fileCreated) {
            part.Discard();
        }
        return fail(reason);
    }
    // A file that fails its checksum is of no use, nor is any part of it for a later run.
    if (std::string why = CheckDigest(part.path(), t, checksum); !why.empty()) {
        part.Discard();
        r.failureKind = FailureKind::kChecksum;
        return fail(why);
    }
    r.outcome = Outcome::kComplete;
    r.bytes = t.report.length;
    // The flushes wait for the disk; the caller lets the next download go on meanwhile.
    if (!s.finishInGroups)
        platform::StartFlushFile(part.path());
    r.finish.part = part.path();
    r.finish.folder = s.folder;
    r.finish.rename = [part, target, held, start](bool flushed, JobResult& done) {
        NamePart(part, target, flushed, start, &done);
    };
    return r;
}

}  // namespace

void JobProgress::Begin(const std::string& address) {
    {
        std::lock_guard lock(mutex_);
        address_ = address;
        waitStatus_ = -1;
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

void JobProgress::Waiting(int status, Clock::time_point until) {
    std::lock_guard lock(mutex_);
    waitStatus_ = status;
    waitUntil_ = until;
}

bool JobProgress::Wait(int* status, Clock::time_point* until) const {
    std::lock_guard lock(mutex_);
    if (waitStatus_ == -1 || waitUntil_ <= Clock::now())
        return false;
    *status = waitStatus_;
    *until = waitUntil_;
    return true;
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
                 void* context,
                 const std::optional<engine::StatedDigest>& checksum) {
    const Clock::time_point start = Clock::now();
    JobResult r;
    // What is reported never holds a password of the address.
    r.address = engine::AddressForDisplay(address);
    auto fail = [&](std::string reason) {
        r.outcome = Outcome::kFailed;
        r.reason = std::move(reason);
        r.seconds = Since(start);
        return r;
    };

    // Refused before the job shows anything of the address.
    if (std::string refusal = AddressRefusal(address); !refusal.empty())
        return fail(std::move(refusal));
    progress.Begin(r.address);

    // Inside, texts are code page 936, as the window has them.
    const std::string given = Utf8ToCp936(address);
    const bool direct = IsDirectAudioAddress(given);
    std::string audio = direct ? given : std::string();
    std::string reason;
    if (!direct && !Resolve(given, s, &audio, &reason))
        return fail(reason);
    r.audioAddress = Cp936ToUtf8(engine::AddressForDisplay(audio));

    std::string name = s.fileName;
    if (name.empty()) {
        const std::string fromAddress = FileNameOf(direct ? WithoutQuery(audio) : audio);
        // Such bytes (a direct address's own: a page's were refused above) never name a file.
        if (HoldsControl(fromAddress))
            return fail("the file name in the audio address holds control characters");
        if (!platform::FileNameForSystem(fromAddress, &name))
            return fail("no usable file name in the audio address");
    }

    std::string target;
    if (s.rename) {
        if (!claims.ClaimFree(s.folder, name, &target))
            return fail("no free name for the file");
    } else {
        target = platform::JoinPath(s.folder, name);
        claims.Claim(target);
    }
    // Held until the file has its name, also when that is done after this returns.
    auto held = std::make_shared<ClaimedName>(claims, target);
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

    return Download(audio, target, std::move(held), s, progress, notice, context, start, r, checksum);
}

}  // namespace job
