// The file a task writes: created new (or, for a resumed download, the front end's own file
// opened again), written at offsets by the task's connections at once, and closed at the end,
// when one that the task created and did not fill is removed unless the front end keeps it.
// Once the front end gives the task up, no write begins any more, and the last one under
// way lets go of the file before the front end may remove it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/failure.h"
#include "platform/lock.h"
#include "platform/output_file.h"

namespace engine {

class TargetFile {
  public:
    TargetFile() = default;
    TargetFile(const TargetFile&) = delete;
    TargetFile& operator=(const TargetFile&) = delete;

    // A new file of `length` bytes at `path`; one that appeared meanwhile is never overwritten.
    Failure Create(const std::string& path, int64_t length, int64_t writebackBytes);
    // The file begun by an earlier run, of the same length.
    Failure Reopen(const std::string& path, int64_t length, int64_t writebackBytes);

    enum class Written { kOk, kGivenUp, kFailed, kDiskFull };
    // Safe from several threads at once for different ranges.
    Written WriteAt(int64_t at, const char* data, size_t size);

    // The front end gave the task up: waits for the writes under way, then closes the file.
    // A file created after this is removed at once.
    void GiveUp();
    // The task's end: closes the file; removes it when the task created it and `keep` is false.
    void Close(bool keep);

    bool Open();     // it was created or reopened (and not yet given up)
    bool Created();  // the task created it (it did not find it)

  private:
    Failure Adopt(std::unique_ptr<platform::OutputFile> file, const std::string& path, bool created);

    platform::Mutex mutex_;
    platform::CondVar writesDone_;
    std::unique_ptr<platform::OutputFile> file_;
    std::string path_;  // where it was created or opened
    bool created_ = false;
    bool opened_ = false;
    bool givenUp_ = false;
    int writesUnderWay_ = 0;  // outside the lock
};

}  // namespace engine
