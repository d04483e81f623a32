// Finishes completed downloads off the job threads: flushing a file's data waits for the
// disk (a journal commit), which the next download of the list need not wait for. Several
// flushes at once also share the disk's commits.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace job {

class Finisher {
  public:
    explicit Finisher(int threads);
    ~Finisher() { Wait(); }
    Finisher(const Finisher&) = delete;
    Finisher& operator=(const Finisher&) = delete;

    void Add(std::function<void()> work);
    // Runs what is queued to the end; no work may be added afterwards.
    void Wait();

  private:
    void Loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool closing_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace job
