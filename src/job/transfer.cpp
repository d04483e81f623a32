#include "job/transfer.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "job/resume_record.h"
#include "job/download_settings.h"
#include "job/task_record.h"
#include "engine/events.h"
#include "engine/resume.h"

namespace job {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPollInterval = std::chrono::milliseconds(50);
// A kill costs at most about this much of the transfer.
constexpr auto kSaveInterval = std::chrono::seconds(1);
// A file is split only into pieces of at least this size: below it, one connection ends
// sooner than several that each pay a connect and a request (bench/cli.sh).
constexpr int32_t kMinBytesPerConnection = 1024 * 1024;
// The .part's data goes to the disk in steps of this while it arrives: the flush before
// the rename then waits for the last step alone (bench/get.sh, to the disk).
constexpr int64_t kWritebackBytes = 8 * 1024 * 1024;
// Reads grow up to this while the socket keeps them full, shared among the file's
// connections: a fast answer costs a few large reads and writes, and the buffers together
// stay this small whatever the file's length. On 1 GiB from loopback 192 KiB took a
// quarter off the processor time for no more peak memory; 256 KiB took a third for
// 0.4 MiB more (bench/get.sh).
constexpr size_t kMostPerRead = 192 * 1024;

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

}  // namespace

Transferred Transfer(const std::string& audio,
                     const std::string& proxy,
                     PartFile& part,
                     const JobSettings& s,
                     const std::optional<engine::ResumeFrom>& resume,
                     JobProgress& progress,
                     const std::function<void()>& started) {
    Transferred t;
    std::unique_ptr<engine::TaskParam> param = NewTaskParam();
    ApplyDownloadSettings(*param, s.connections, OnEngineEvent);
    param->address = audio;
    param->targetPath = part.path();
    auto download = std::make_unique<engine::Download>();
    // Requests that fit the file: as many connections as its length is worth, block
    // requests for exactly the block, connections kept open for the next block or file.
    engine::TaskOptions options;
    options.minBytesPerConnection = kMinBytesPerConnection;
    options.closedRanges = true;
    options.keepAlive = true;
    options.pool = s.pool;
    options.resume = resume;
    options.keepPartial = true;  // this program decides what becomes of the .part
    options.hostNotFoundIsFinal = true;
    options.writebackBytes = kWritebackBytes;
    options.mostPerRead = kMostPerRead;
    options.proxy = proxy;
    if (!engine::AddTask(*download, *param, options))
        return t;
    t.added = true;
    started();

    const int64_t resumed = resume ? DoneBytes(resume->done) : 0;
    std::vector<engine::ByteRange> saved = resume ? resume->done : std::vector<engine::ByteRange>();
    Clock::time_point lastSave = Clock::now();
    uint64_t seen = 0;
    WaitForAnEnd(&seen, std::chrono::milliseconds(0));
    std::chrono::milliseconds wait = kPollInterval;
    for (;;) {
        t.report = engine::GetTaskReport(*download);
        if (t.report.ended)
            break;
        progress.Update(engine::GetDoneLength(*download) + resumed, t.report.length);
        if (s.interrupted && s.interrupted->load()) {
            // Taken before the stop: the ranges only grow, so these are in the file.
            t.written = engine::GetWrittenRanges(*download);
            t.interrupted = true;
            download.reset();  // stops the task within its stopWait
            break;
        }
        if (Clock::now() - lastSave >= kSaveInterval && t.report.length > 0) {
            std::vector<engine::ByteRange> written = engine::GetWrittenRanges(*download);
            if (written != saved && part.Save(t.report.length, t.report.validators, written))
                saved = std::move(written);
            lastSave = Clock::now();
        }
        // The object is busy until the call for event 4 has returned: after an event 4,
        // look again soon.
        wait = WaitForAnEnd(&seen, wait) ? std::chrono::milliseconds(1) : kPollInterval;
    }
    if (!t.interrupted)
        t.written = engine::GetWrittenRanges(*download);
    if (resume) {
        // A task that failed before it opened the file still leaves the earlier bytes there.
        t.written.insert(t.written.end(), resume->done.begin(), resume->done.end());
        t.written = engine::MergeRanges(std::move(t.written));
    }
    return t;
}

}  // namespace job
