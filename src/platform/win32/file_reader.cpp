/*
 * Opens a file for positioned reads: each ReadAt carries its offset in an OVERLAPPED on a
 * synchronous handle, so no seek comes before a read.
 */
#include <windows.h>

#include "platform/file_reader.h"
#include "platform/win32/text_convert.h"

namespace platform {
namespace {

class Win32Reader final : public FileReader {
  public:
    explicit Win32Reader(HANDLE h) : h_(h) {}
    // The reader owns the handle that OpenFileReader opened and closes it once, here.
    ~Win32Reader() override { CloseHandle(h_); }

    bool ReadAt(int64_t offset, char* buffer, size_t size, size_t* got) override {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset));
        at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
        // One read is capped at 1 GiB so the count fits a DWORD; a larger request gets fewer bytes
        // in *got and must read again.
        const DWORD want = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD n = 0;
        if (!ReadFile(h_, buffer, want, &n, &at)) {
            // A read at or past the end fails with ERROR_HANDLE_EOF, which counts as success with
            // zero bytes.
            if (GetLastError() != ERROR_HANDLE_EOF)
                return false;
            n = 0;
        }
        *got = n;
        return true;
    }

  private:
    HANDLE h_;
};

}  // namespace

bool OpenFileReader(const std::string& path, std::unique_ptr<FileReader>* reader) {
    const std::wstring w = win32::Widen(path);
    if (w.empty())
        return false;
    // The engine's handle writes it meanwhile, and the finish renames it afterwards.
    HANDLE h = CreateFileW(w.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    // On failure *reader is left as it was.
    if (h == INVALID_HANDLE_VALUE)
        return false;
    *reader = std::make_unique<Win32Reader>(h);
    return true;
}

}  // namespace platform
