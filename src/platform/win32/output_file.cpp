/*
 * Creates, opens, removes and measures the engine's output files by their code page 936 paths. A
 * new file is set to its full length first, then written through Win32File at any offset, with one
 * WriteAt at a time under its lock. A disk-full failure sets a flag that DiskFull reports. Opening
 * an existing file succeeds only if its length matches.
 */
#include <windows.h>

#include <atomic>
#include <mutex>

#include "platform/lock.h"
#include "platform/output_file.h"

namespace platform {
namespace {

// The engine's paths are code page 936 bytes.
std::wstring Wide(const std::string& path) {
    if (path.empty())
        return {};
    int n = MultiByteToWideChar(936, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    // A path that fails to convert gives an empty result, and every caller then fails.
    if (n <= 0)
        return {};
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(936, 0, path.data(), static_cast<int>(path.size()), w.data(), n);
    return w;
}

class Win32File final : public OutputFile {
  public:
    explicit Win32File(HANDLE h) : h_(h) {}
    ~Win32File() override { CloseHandle(h_); }

    bool WriteAt(int64_t offset, const char* data, size_t size) override {
        // One write at a time on the synchronous handle; the offset travels in OVERLAPPED.
        std::lock_guard lock(mutex_);
        // Loops until every byte is written, since one WriteFile may write fewer than asked.
        while (size > 0) {
            OVERLAPPED o{};
            o.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
            o.OffsetHigh = static_cast<DWORD>(offset >> 32);
            // At most 1 GiB goes to each call so the count fits a DWORD; 3 GiB goes in three
            // writes, each advancing data, size and offset by what was written.
            DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
            DWORD written = 0;
            // A write of zero bytes also fails the call, so the loop cannot spin without progress.
            if (!WriteFile(h_, data, chunk, &written, &o) || written == 0) {
                DWORD e = GetLastError();
                // Only disk-full errors set the flag, and nothing clears it.
                if (e == ERROR_DISK_FULL || e == ERROR_HANDLE_DISK_FULL)
                    diskFull_.store(true);
                return false;
            }
            data += written;
            size -= written;
            offset += written;
        }
        return true;
    }

    bool DiskFull() const override { return diskFull_.load(); }

  private:
    HANDLE h_;
    std::atomic<bool> diskFull_{false};
    Mutex mutex_;  // a slim lock: five connections contend for it (platform/lock.h)
};

}  // namespace

// Others may open the file for writing too: the terminal program flushes it by its path.
CreateStatus CreateOutputFile(const std::string& path, int64_t length, std::unique_ptr<OutputFile>* file) {
    std::wstring w = Wide(path);
    if (w.empty())
        return CreateStatus::kFailed;
    // CREATE_NEW fails when the name is taken, and that is reported as kExists rather than
    // kFailed.
    HANDLE h =
        CreateFileW(w.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD e = GetLastError();
        return e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS ? CreateStatus::kExists : CreateStatus::kFailed;
    }
    LARGE_INTEGER size;
    size.QuadPart = length;
    // Moving the end of the file to length sets its whole size up front; on failure the new file
    // is closed and deleted, and disk full is reported apart from other errors.
    if (!SetFilePointerEx(h, size, nullptr, FILE_BEGIN) || !SetEndOfFile(h)) {
        DWORD e = GetLastError();
        CloseHandle(h);
        DeleteFileW(w.c_str());
        return e == ERROR_DISK_FULL || e == ERROR_HANDLE_DISK_FULL ? CreateStatus::kDiskFull : CreateStatus::kFailed;
    }
    *file = std::make_unique<Win32File>(h);
    return CreateStatus::kOk;
}

bool OpenOutputFile(const std::string& path, int64_t length, std::unique_ptr<OutputFile>* file) {
    std::wstring w = Wide(path);
    if (w.empty())
        return false;
    HANDLE h = CreateFileW(w.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size{};
    // A file whose size differs from the expected length is refused and closed.
    if (!GetFileSizeEx(h, &size) || size.QuadPart != length) {
        CloseHandle(h);
        return false;
    }
    *file = std::make_unique<Win32File>(h);
    return true;
}

bool RemoveOutputFile(const std::string& path) {
    std::wstring w = Wide(path);
    // A file that is already missing counts as removed.
    return !w.empty() && (DeleteFileW(w.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND);
}

bool ReadableFileLength(const std::string& path, int64_t* length) {
    std::wstring w = Wide(path);
    if (w.empty())
        return false;
    // Sharing includes delete, so a file that another handle is writing or renaming can still be
    // measured.
    HANDLE h = CreateFileW(w.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(h, &size) != 0;
    CloseHandle(h);
    // *length is set only on success.
    if (ok)
        *length = size.QuadPart;
    return ok;
}

}  // namespace platform
