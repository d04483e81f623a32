// Hashes a download's file while it arrives, so that the check at the end costs no second
// pass over a file that is still in memory: the part that is contiguous from byte 0 is read
// back (from the page cache, where it was just written) on a thread of its own, woken as
// data arrive; at the end only the tail is left to read.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/digest.h"
#include "platform/file_reader.h"

namespace job {

class PrefixHasher {
  public:
    // `prefix` tells how many bytes from byte 0 are in the file now; it is called on the
    // hasher's thread, and never after Finish or the destructor have returned.
    PrefixHasher(const std::string& path, platform::DigestAlgorithm algorithm, std::function<int64_t()> prefix);
    ~PrefixHasher() { Stop(); }
    PrefixHasher(const PrefixHasher&) = delete;
    PrefixHasher& operator=(const PrefixHasher&) = delete;

    // More bytes are in the file. Any thread, also after Stop; cheap when the hasher is
    // awake already.
    void Wake();
    // Ends the thread, whatever it was reading: `prefix` is called no more.
    void Stop();
    // Hashes the rest up to `length` and gives the digest; empty when the file could not be
    // read back. Once only.
    std::string Finish(int64_t length);
    // Bytes hashed so far (for tests and the bench's curiosity).
    int64_t Hashed() const { return hashed_.load(); }

  private:
    void Run();
    // Reads and hashes up to `end`; false on a read error or a stop.
    bool HashUpTo(int64_t end);

    std::string path_;
    platform::Hasher hasher_;
    std::function<int64_t()> prefix_;
    std::unique_ptr<platform::FileReader> reader_;
    std::atomic<int64_t> hashed_{0};
    std::unique_ptr<char[]> buffer_;  // the hasher's thread alone, as is failed_
    bool failed_ = false;

    std::atomic<bool> pending_{false};  // bytes arrived since the thread last looked
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    int64_t finishAt_ = -1;  // under mutex_, as are the two below: Finish's length
    bool done_ = false;
    std::string result_;
    std::thread thread_;
};

}  // namespace job
