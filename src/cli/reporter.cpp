/*
 * Turns job results and live progress into the user's lines on standard error and, with JSON on,
 * one object per finished address on standard output. Each writer takes the one mutex, live lines
 * are cleared before any other line is written, and drawn_ counts those left for the next clear;
 * Finish also feeds the tally that Summarize prints.
 */
#include "cli/reporter.h"

#include "cli/format.h"
#include "cli/json.h"
#include "cli/messages.h"
#include "platform/console.h"
#include "text/shown_text.h"
#include "text/utf8.h"

namespace cli {
namespace {

using platform::Stream;

// The outcome's name in the JSON objects; a value outside the cases reads as failed.
const char* OutcomeName(job::Outcome o) {
    switch (o) {
        case job::Outcome::kComplete:
            return "complete";
        case job::Outcome::kSkipped:
            return "skipped";
        case job::Outcome::kFailed:
            return "failed";
    }
    return "failed";
}

// Seconds go out with one decimal; a failure line shows the address, the reason in the user's
// language and, only when a .part was kept, a note on it.
std::string EndLine(const job::JobResult& r) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", r.seconds);
    switch (r.outcome) {
        case job::Outcome::kComplete:
            return Text(Msg::kLineDone, {r.file, FormatBytes(r.bytes), Text(Msg::kSeconds, {seconds})});
        case job::Outcome::kSkipped:
            return Text(Msg::kLineSkip, {r.file});
        case job::Outcome::kFailed:
            break;
    }
    const std::string kept = r.partKept ? Text(Msg::kPartKept, {r.file}) : "";
    return Text(Msg::kLineFail, {r.address, Reason(r.reason), kept});
}

}  // namespace

// Live lines only when not quiet and standard error is a terminal; one speed record per worker
// slot.
Reporter::Reporter(bool quiet, bool json, int slots)
    : quiet_(quiet), json_(json), live_(!quiet && platform::IsTerminal(Stream::kErr)), rates_(slots) {}

void Reporter::Start(const job::JobResult& r) {
    if (quiet_)
        return;
    std::lock_guard lock(mutex_);
    // A restart note comes even on a terminal, after the live lines are cleared, or the next clear
    // would erase the note instead of them.
    if (!r.restart.empty()) {
        ClearLive();
        platform::WriteText(Stream::kErr, Text(Msg::kLineAnew, {r.file, Reason(r.restart)}));
    }
    if (live_)
        return;  // a terminal shows the live line instead
    const std::string resumed = r.resumedBytes > 0 ? Text(Msg::kContinuingAfter, {FormatBytes(r.resumedBytes)}) : "";
    platform::WriteText(Stream::kErr, Text(Msg::kLineGet, {r.file, r.audioAddress, resumed}));
}

void Reporter::Finish(const job::JobResult& r) {
    std::lock_guard lock(mutex_);
    tally_.Add(r);
    ClearLive();
    // Failures are printed even when quiet; the tally and the JSON object never depend on quiet.
    if (!quiet_ || r.outcome == job::Outcome::kFailed)
        platform::WriteText(Stream::kErr, EndLine(r));
    if (json_) {
        JsonObject o;
        o.Add("address", r.address)
            .Add("audio_address", r.audioAddress)
            .Add("file", r.file)
            .Add("bytes", r.bytes)
            .Add("seconds", r.seconds)
            .Add("outcome", OutcomeName(r.outcome))
            .Add("reason", r.reason)
            .Add("resumed_bytes", r.resumedBytes)
            .AddFlag("part_kept", r.partKept)
            .Add("retries", static_cast<int64_t>(r.retries));
        platform::WriteText(Stream::kOut, o.Text() + "\n");
    }
}

double Reporter::Speed(size_t slot, const job::JobProgress& job) {
    // Smoothed over the samples of the last seconds, so the line does not flicker.
    Rate& rate = rates_[slot];
    auto now = std::chrono::steady_clock::now();
    // A new start time in the slot means a new job: its record starts over from that moment,
    // empty.
    if (rate.since != job.Since()) {
        rate = Rate{job.Since(), job.Since(), 0, 0};
    }
    double dt = std::chrono::duration<double>(now - rate.sampled).count();
    // Sampled at most every half second; the first sample is taken as is, later ones blended: 1000
    // B/s and a new 2000 give 0.7×1000 + 0.3×2000 = 1300.
    if (dt >= 0.5) {
        double current = static_cast<double>(job.Done() - rate.done) / dt;
        rate.perSecond = rate.perSecond == 0 ? current : 0.7 * rate.perSecond + 0.3 * current;
        rate.sampled = now;
        rate.done = job.Done();
    }
    return rate.perSecond;
}

void Reporter::Tick(const std::vector<job::JobProgress>& jobs) {
    if (!live_)
        return;
    std::lock_guard lock(mutex_);
    // Each line stays one column short of the width.
    const int columns = platform::TerminalColumns(Stream::kErr) - 1;
    std::string lines;
    int count = 0;
    for (size_t i = 0; i < jobs.size(); ++i) {
        const job::JobProgress& job = jobs[i];
        int status = -1;
        std::chrono::steady_clock::time_point until;
        const bool waiting = job.Wait(&status, &until);
        const std::string wait = waiting ? WaitText(status, until - std::chrono::steady_clock::now()) : std::string();
        // Idle slots draw nothing and are not counted; a waiting job shows its wait instead of the
        // page note or its progress.
        switch (job.state()) {
            case job::JobProgress::State::kIdle:
                continue;
            case job::JobProgress::State::kResolving:
                lines +=
                    FitWidth(ShownText(job.Address()) + "  " + (waiting ? wait : Text(Msg::kFetchingPage)), columns) +
                    "\n";
                break;
            case job::JobProgress::State::kDownloading:
                lines += (waiting ? FitWidth(ShownText(job.File()) + "  " + wait, columns)
                                  : LiveLine(job.File(), job.Done(), job.Length(), Speed(i, job), columns)) +
                         "\n";
                break;
        }
        ++count;
    }
    // The lines are built first, then the old ones cleared and all written in one call.
    ClearLive();
    platform::WriteText(Stream::kErr, lines);
    drawn_ = count;
}

void Reporter::Close() {
    std::lock_guard lock(mutex_);
    ClearLive();
}

void Reporter::Summarize(double seconds) {
    std::lock_guard lock(mutex_);
    // Quiet runs hear of the list only when something in it failed.
    if (!quiet_ || tally_.anyFailed())
        platform::WriteText(Stream::kErr, tally_.Text(seconds));
}

void Reporter::ClearLive() {
    if (live_ && drawn_ > 0)
        platform::ClearLinesAbove(Stream::kErr, drawn_);
    drawn_ = 0;
}

}  // namespace cli
