/*
 * Reads a file at arbitrary offsets through pread, which leaves the descriptor's position
 * untouched. OpenFileReader opens the file, advises sequential reading, and hands the descriptor
 * to a PosixReader, which owns it and closes it on destruction.
 */
#include "platform/file_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

class PosixReader final : public FileReader {
  public:
    explicit PosixReader(int fd) : fd_(fd) {}
    ~PosixReader() override { close(fd_); }

    // got may be less than size, and 0 means the offset is at or past the end; EINTR is retried
    // and any other error returns false.
    bool ReadAt(int64_t offset, char* buffer, size_t size, size_t* got) override {
        for (;;) {
            const ssize_t n = pread(fd_, buffer, size, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            *got = static_cast<size_t>(n);
            return true;
        }
    }

  private:
    int fd_;
};

}  // namespace

bool OpenFileReader(const std::string& path, std::unique_ptr<FileReader>* reader) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Read once, front to back: the kernel may read ahead further and drop pages sooner.
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    *reader = std::make_unique<PosixReader>(fd);
    return true;
}

}  // namespace platform
