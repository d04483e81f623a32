// Gives complete downloads their names off the job threads, durably and in groups, as a
// database commits: the files that finished close together have their data flushed at once,
// then take their names, then their folder is flushed once; only then is each reported, so
// a file reported done survives a power cut. One committer thread; while it waits for the
// disk, the next group gathers.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "job/job.h"

namespace job {

class Finisher {
  public:
    // The disk's part of a finish: the platform's, or a test's record of the calls.
    struct Disk {
        std::function<bool(const std::vector<std::string>& files)> flushData;
        std::function<bool(const std::string& folder)> flushFolder;
    };
    static Disk PlatformDisk();

    // Called on the committer thread once the result is final.
    using Report = std::function<void(JobResult&)>;

    // `gather`: how long a group waits for more files after its first came (0 for a single
    // file, which then goes at once).
    explicit Finisher(std::chrono::milliseconds gather, Disk disk = PlatformDisk());
    ~Finisher() { Wait(); }
    Finisher(const Finisher&) = delete;
    Finisher& operator=(const Finisher&) = delete;

    // Takes a result whose `finish` is set.
    void Add(JobResult result, Report report);
    // Finishes what is queued to the end; nothing may be added afterwards.
    void Wait();

  private:
    struct Entry {
        JobResult result;
        Report report;
    };
    void Loop();
    void Commit(std::vector<Entry>& group);

    const std::chrono::milliseconds gather_;
    const Disk disk_;
    std::mutex mutex_;
    std::condition_variable wake_;  // the committer's: work came, or the end
    std::condition_variable room_;  // the jobs': the queue has room again
    std::deque<Entry> queue_;  // under mutex_, as is closing_
    bool closing_ = false;
    std::thread committer_;
};

}  // namespace job
