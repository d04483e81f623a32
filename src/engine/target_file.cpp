/*
 * Manages the task's output file across threads under one mutex. Create and Reopen open it through
 * the platform layer and hand it to Adopt, which discards it if GiveUp already ran. WriteAt counts
 * itself in writesUnderWay_ and writes outside the lock, so that GiveUp can block new writes, wait
 * for the count to reach zero and only then close the file. Close ends the task and removes a file
 * it created unless told to keep it.
 */
#include "engine/target_file.h"

#include <mutex>

namespace engine {

Failure TargetFile::Create(const std::string& path, int64_t length, int64_t writebackBytes) {
    std::unique_ptr<platform::OutputFile> file;
    const platform::CreateStatus created = platform::CreateOutputFile(path, length, &file);
    if (created != platform::CreateStatus::kOk)
        return created == platform::CreateStatus::kDiskFull ? Failure::kDiskFull : Failure::kFile;
    file->WritebackEvery(writebackBytes);
    return Adopt(std::move(file), path, true);
}

Failure TargetFile::Reopen(const std::string& path, int64_t length, int64_t writebackBytes) {
    std::unique_ptr<platform::OutputFile> file;
    if (!platform::OpenOutputFile(path, length, &file))
        return Failure::kFile;
    file->WritebackEvery(writebackBytes);
    return Adopt(std::move(file), path, false);
}

Failure TargetFile::Adopt(std::unique_ptr<platform::OutputFile> file, const std::string& path, bool created) {
    std::lock_guard lock(mutex_);
    // Checked under the lock so that a GiveUp racing with the open never leaves a file held.
    if (givenUp_) {
        // Nobody will hear of it: one created now goes again, one found is the front end's.
        file.reset();
        if (created)
            platform::RemoveOutputFile(path);
        return Failure::kStopped;
    }
    file_ = std::move(file);
    path_ = path;
    created_ = created;
    opened_ = true;
    return Failure::kNone;
}

TargetFile::Written TargetFile::WriteAt(int64_t at, const char* data, size_t size) {
    platform::OutputFile* file;
    {
        std::lock_guard lock(mutex_);
        if (givenUp_)
            return Written::kGivenUp;
        if (!file_)
            return Written::kFailed;
        file = file_.get();
        // Counting the write lets GiveUp wait for it, so file_ is not reset while this pointer is
        // in use.
        ++writesUnderWay_;
    }
    const bool ok = file->WriteAt(at, data, size);
    const bool full = !ok && file->DiskFull();
    {
        std::lock_guard lock(mutex_);
        // Only the last write to finish after a give up needs to wake GiveUp.
        if (--writesUnderWay_ == 0 && givenUp_)
            writesDone_.notify_all();
    }
    return ok ? Written::kOk : full ? Written::kDiskFull : Written::kFailed;
}

void TargetFile::GiveUp() {
    std::unique_lock lock(mutex_);
    givenUp_ = true;
    // New writes see givenUp_ and return kGivenUp, so the count can only fall to zero.
    writesDone_.wait(lock, [&] { return writesUnderWay_ == 0; });
    file_.reset();
}

// With keep false, a file this task created is deleted, while a reopened one is left in place.
void TargetFile::Close(bool keep) {
    std::lock_guard lock(mutex_);
    file_.reset();
    // Full length with zeros where nothing arrived would look like a finished file.
    if (created_ && !keep)
        platform::RemoveOutputFile(path_);
}

bool TargetFile::Open() {
    std::lock_guard lock(mutex_);
    return opened_;
}

bool TargetFile::Created() {
    std::lock_guard lock(mutex_);
    return created_;
}

}  // namespace engine
