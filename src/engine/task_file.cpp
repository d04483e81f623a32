// The task's file: its blocks, its creation (or the reopening of a resumed one), its end,
// and what has been written to it.
#include <algorithm>

#include "engine/naming.h"
#include "engine/resume.h"
#include "engine/task.h"

namespace engine {

int ConnectionsFor(int64_t length, int connections, const TaskOptions& options) {
    if (options.policy.growth == Growth::kEarned)
        return 1;
    if (options.minBytesPerConnection <= 0)
        return connections;
    return static_cast<int>(std::clamp<int64_t>(length / options.minBytesPerConnection, 1, std::max(connections, 1)));
}

void Task::PlanBlocks(int64_t length, int64_t nowMs) {
    const auto& resume = config_.options.resume;
    if (!resume) {
        const int planned = ConnectionsFor(length, config_.connections, config_.options);
        blocks_.Split(length, planned, nowMs);
        growth_.Begin(startMs_, nowMs, planned < config_.connections && length >= kMinSplitLength);
        return;
    }
    blocks_.SplitMissing(length, MissingRanges(length, resume->done), config_.connections, nowMs);
    // An answer without validators says nothing against those of the earlier run.
    if (validators_.etag.empty())
        validators_.etag = resume->validators.etag;
    if (validators_.lastModified.empty())
        validators_.lastModified = resume->validators.lastModified;
}

Failure Task::OpenTarget(int conn, int64_t length) {
    std::string path = config_.targetPath;
    if (path.size() > kMaxTargetPath)
        return Failure::kPathTooLong;
    const int64_t writeback = config_.options.writebackBytes;
    if (config_.options.resume) {
        // The front end's own file, begun by an earlier run: no question, nothing created.
        if (stopFlag())
            return Failure::kStopped;
        return file_.Reopen(path, length, writeback);
    }
    int64_t existing = 0;
    if (platform::ReadableFileLength(path, &existing)) {
        events_.WaitDelivered();
        auto observer = Observer();
        const FileDecision answer = observer ? observer->FileExists(conn, existing, length) : FileDecision::kAbandon;
        if (answer == FileDecision::kNewName) {
            auto taken = [](const std::string& name) {
                int64_t ignored;
                return platform::ReadableFileLength(name, &ignored);
            };
            if (!FindFreeName(path, taken, &path))
                return Failure::kAbandoned;
        } else if (answer != FileDecision::kGoOn) {
            return Failure::kAbandoned;
        }
    }
    if (stopFlag())
        return Failure::kStopped;
    // A file of length 0 is not created; a file that appeared meanwhile is never overwritten.
    if (length == 0)
        return Failure::kFile;
    return file_.Create(path, length, writeback);
}

std::vector<ByteRange> Task::WrittenRanges() {
    std::vector<ByteRange> ranges;
    {
        std::lock_guard lock(blockMutex_);
        for (size_t i = 0; i < blocks_.size(); ++i)
            ranges.push_back({blocks_[i].start, blocks_[i].next});
    }
    return MergeRanges(std::move(ranges));
}

Validators Task::FileValidators() {
    std::lock_guard lock(blockMutex_);
    return validators_;
}

void Task::NoteDigest(std::optional<StatedDigest> digest) {
    std::lock_guard lock(blockMutex_);
    digest_ = std::move(digest);
}

}  // namespace engine
