// The file system calls behind the resume record and the durable finish.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <set>

#include "platform/file_system.h"

namespace platform {
namespace {

// Closes the descriptor when it leaves scope, so every early return below still closes it; copying
// is deleted so that one owner closes it.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }

  private:
    int fd_;
};

// Retries on EINTR and advances past short writes until every byte is out; a zero or negative
// result otherwise returns false.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// Reads in 16 KiB pieces and fails as soon as the total passes max, so content is assigned only
// after a complete read of at most max bytes.
bool ReadSmallFile(const std::string& path, size_t max, std::string* content) {
    Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.ok())
        return false;
    std::string out;
    char buffer[16384];
    for (;;) {
        ssize_t n = read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        out.append(buffer, static_cast<size_t>(n));
        if (out.size() > max)
            return false;
    }
    *content = std::move(out);
    return true;
}

// Writes to path plus ".tmp", syncs its data, closes it at the end of the inner scope, then
// renames over path, so a reader finds the old or the new content; the temporary is removed on any
// failure.
bool SaveFileAtomically(const std::string& path, const std::string& bytes) {
    const std::string temp = path + ".tmp";
    {
        Fd fd(open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (!fd.ok())
            return false;
        if (!WriteAll(fd.get(), bytes.data(), bytes.size()) || fdatasync(fd.get()) != 0) {
            unlink(temp.c_str());
            return false;
        }
    }
    if (rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

// With QZLN_WITHOUT_FLUSH defined nothing is synced and only a non-empty path counts as success.
bool FlushFile(const std::string& path) {
#ifdef QZLN_WITHOUT_FLUSH
    return !path.empty();
#else
    Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return fd.ok() && fdatasync(fd.get()) == 0;
#endif
}

// Starts writeback of the file's dirty pages without waiting for them to reach the disk; an open
// failure is ignored.
void StartFlushFile(const std::string& path) {
#ifndef QZLN_WITHOUT_FLUSH
    Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.ok())
        sync_file_range(fd.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)path;
#endif
}

namespace {

// "a/b" gives "a", "/b" gives "/", and a bare "b" gives ".".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool FlushFilesTogether(const std::vector<std::string>& paths) {
#ifdef QZLN_WITHOUT_FLUSH
    return true;
#else
    // A single path takes the plain per-file sync instead.
    if (paths.size() == 1)
        return FlushFile(paths[0]);
    // One sync for each file system (the files of a folder share theirs), where fdatasync on
    // each file, even several at once, empties the disk's cache once a file.
    std::set<std::string> folders;
    bool ok = true;
    for (const std::string& p : paths) {
        // insert's second is false for a folder already seen, so each folder is synced once: "a/x"
        // and "a/y" open "a" one time.
        if (!folders.insert(FolderOf(p)).second)
            continue;
        Fd fd(open(FolderOf(p).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        // Once ok turns false it stays false, yet the loop still syncs the remaining folders.
        ok = fd.ok() && syncfs(fd.get()) == 0 && ok;
    }
    return ok;
#endif
}

// Syncs the folder itself, which holds the directory entry, so a name created or renamed in it is
// recorded.
bool FlushFolderOf(const std::string& path) {
#ifdef QZLN_WITHOUT_FLUSH
    return !path.empty();
#else
    Fd fd(open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.ok() && fsync(fd.get()) == 0;
#endif
}

}  // namespace platform
