// The final names that the jobs of one run are working on, so that two addresses with the
// same file name never share a .part file, and a second one sees the first one's file.
#pragma once

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>

namespace job {

class NameClaims {
  public:
    // Waits while another job holds the name, then holds it.
    void Claim(const std::string& path);
    // The first of NAME, NAME(1), NAME(2) ... in the folder that no job holds and nothing on
    // disk takes, now held; false when there is none within the engine's 99 tries. The
    // counter goes into the name alone, never into the folder.
    bool ClaimFree(const std::string& folder, const std::string& name, std::string* freePath);
    void Release(const std::string& path);

  private:
    std::mutex mutex_;
    std::condition_variable released_;
    std::set<std::string> held_;
};

// Holds a claimed name until the end of the scope.
class ClaimedName {
  public:
    ClaimedName(NameClaims& claims, std::string path) : claims_(claims), path_(std::move(path)) {}
    ~ClaimedName() { claims_.Release(path_); }
    ClaimedName(const ClaimedName&) = delete;
    ClaimedName& operator=(const ClaimedName&) = delete;

  private:
    NameClaims& claims_;
    std::string path_;
};

}  // namespace job
