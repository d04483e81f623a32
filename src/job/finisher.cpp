#include "job/finisher.h"

#include <algorithm>
#include <utility>

#include "platform/file_system.h"

namespace job {
namespace {

// A group's most files: beyond that one flush gains little, and the first of them waited long.
constexpr size_t kMaxGroup = 64;
// The most files waiting for their group, beyond the one on the disk.
constexpr size_t kMaxQueued = kMaxGroup;

}  // namespace

Finisher::Disk Finisher::PlatformDisk() {
    return Disk{platform::FlushFilesTogether,
                [](const std::string& folder) { return platform::FlushFolderOf(platform::JoinPath(folder, ".")); }};
}

Finisher::Finisher(std::chrono::milliseconds gather, Disk disk)
    : gather_(gather), disk_(std::move(disk)), committer_([this] { Loop(); }) {}

void Finisher::Add(JobResult result, Report report) {
    size_t queued;
    {
        // A disk that falls behind holds the jobs back rather than piling up their results.
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return queue_.size() < kMaxQueued; });
        queue_.push_back(Entry{std::move(result), std::move(report)});
        queued = queue_.size();
    }
    // The committer waits for a first file, or in its gathering for a full group.
    if (queued == 1 || queued == kMaxGroup)
        wake_.notify_one();
}

void Finisher::Wait() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    wake_.notify_all();
    if (committer_.joinable())
        committer_.join();
}

void Finisher::Loop() {
    std::vector<Entry> group;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return closing_ || !queue_.empty(); });
            if (queue_.empty())
                return;
            if (gather_.count() > 0)
                wake_.wait_for(lock, gather_, [&] { return closing_ || queue_.size() >= kMaxGroup; });
            const size_t n = std::min(queue_.size(), kMaxGroup);
            for (size_t i = 0; i < n; ++i) {
                group.push_back(std::move(queue_.front()));
                queue_.pop_front();
            }
        }
        room_.notify_all();
        Commit(group);
        group.clear();
    }
}

void Finisher::Commit(std::vector<Entry>& group) {
    std::vector<std::string> parts;
    for (const Entry& e : group)
        parts.push_back(e.result.finish.part);
    const bool flushed = disk_.flushData(parts);

    std::vector<std::string> folders;
    for (Entry& e : group) {
        JobResult::Naming naming = std::move(e.result.finish);
        e.result.finish = {};
        naming.rename(flushed, e.result);
        if (e.result.outcome == Outcome::kComplete &&
            std::find(folders.begin(), folders.end(), naming.folder) == folders.end())
            folders.push_back(std::move(naming.folder));
    }
    for (const std::string& folder : folders)
        disk_.flushFolder(folder);

    for (Entry& e : group)
        e.report(e.result);
}

}  // namespace job
