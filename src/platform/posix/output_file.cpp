#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/output_file.h"

namespace platform {
namespace {

class PosixFile final : public OutputFile {
  public:
    explicit PosixFile(int fd) : fd_(fd) {}
    ~PosixFile() override { close(fd_); }

    bool WriteAt(int64_t offset, const char* data, size_t size) override {
        // No lock of our own: the kernel's lock on the file hands over while its holder still
        // runs, where a mutex here put each waiting connection to sleep and cost the 1 GiB
        // loopback download a sixth of its time for no less processor time.
        while (size > 0) {
            ssize_t n = pwrite(fd_, data, size, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (n < 0 && (errno == ENOSPC || errno == EDQUOT))
                    diskFull_.store(true);
                return false;
            }
            data += n;
            size -= static_cast<size_t>(n);
            offset += n;
            if (step_ > 0)
                NoteWritten(n);
        }
        return true;
    }

    bool DiskFull() const override { return diskFull_.load(); }

    void WritebackEvery(int64_t bytes) override {
#ifndef QZLN_WITHOUT_FLUSH
        step_ = bytes;
#else
        (void)bytes;
#endif
    }

  private:
    // Whichever writer crosses the step starts the writeback of every dirty page of the
    // file, wherever the connections write; the pages a connection is still filling go
    // out again later, a few per step.
    void NoteWritten(int64_t n) {
        int64_t pending = unwritten_.fetch_add(n, std::memory_order_relaxed) + n;
        if (pending < step_ || !unwritten_.compare_exchange_strong(pending, 0, std::memory_order_relaxed))
            return;
        sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
    }

    int fd_;
    std::atomic<bool> diskFull_{false};
    int64_t step_ = 0;
    std::atomic<int64_t> unwritten_{0};  // bytes written since the last writeback began
};

// The tool's paths are Windows paths ("folder\\name"); here "\\" separates folders as
// "/" does. A byte of 0x80 or above leads a double-byte character whose trail byte may be
// 0x5C without being a separator.
std::string NativePath(const std::string& path) {
    std::string out = path;
    for (size_t i = 0; i < out.size(); ++i) {
        if (static_cast<unsigned char>(out[i]) >= 0x80) {
            ++i;
        } else if (out[i] == '\\') {
            out[i] = '/';
        }
    }
    return out;
}

}  // namespace

CreateStatus CreateOutputFile(const std::string& windowsPath, int64_t length, std::unique_ptr<OutputFile>* file) {
    const std::string path = NativePath(windowsPath);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno == EEXIST ? CreateStatus::kExists : CreateStatus::kFailed;
    if (ftruncate(fd, static_cast<off_t>(length)) != 0) {
        const bool full = errno == ENOSPC || errno == EDQUOT;
        close(fd);
        unlink(path.c_str());
        return full ? CreateStatus::kDiskFull : CreateStatus::kFailed;
    }
    *file = std::make_unique<PosixFile>(fd);
    return CreateStatus::kOk;
}

bool OpenOutputFile(const std::string& windowsPath, int64_t length, std::unique_ptr<OutputFile>* file) {
    int fd = open(NativePath(windowsPath).c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != length) {
        close(fd);
        return false;
    }
    *file = std::make_unique<PosixFile>(fd);
    return true;
}

bool RemoveOutputFile(const std::string& windowsPath) {
    return unlink(NativePath(windowsPath).c_str()) == 0 || errno == ENOENT;
}

bool ReadableFileLength(const std::string& windowsPath, int64_t* length) {
    int fd = open(NativePath(windowsPath).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    if (ok)
        *length = st.st_size;
    return ok;
}

}  // namespace platform
