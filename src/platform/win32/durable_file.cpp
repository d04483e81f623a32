// The file system calls behind the resume record and the durable finish.
#include <windows.h>

#include <algorithm>
#include <atomic>

#include "platform/file_system.h"
#include "platform/thread_group.h"
#include "platform/win32/text_convert.h"

namespace platform {
namespace {

class Handle {
  public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        if (ok())
            CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    bool ok() const { return h_ != INVALID_HANDLE_VALUE; }

  private:
    HANDLE h_;
};

}  // namespace

bool ReadSmallFile(const std::string& path, size_t max, std::string* content) {
    std::wstring w = win32::Widen(path);
    if (w.empty())
        return false;
    Handle h(CreateFileW(w.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.ok())
        return false;
    std::string out;
    char buffer[16384];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(h.get(), buffer, sizeof buffer, &got, nullptr))
            return false;
        if (got == 0)
            break;
        out.append(buffer, got);
        if (out.size() > max)
            return false;
    }
    *content = std::move(out);
    return true;
}

bool SaveFileAtomically(const std::string& path, const std::string& bytes) {
    std::wstring w = win32::Widen(path);
    if (w.empty())
        return false;
    const std::wstring temp = w + L".tmp";
    bool written = false;
    {
        Handle h(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!h.ok())
            return false;
        DWORD n = 0;
        written = WriteFile(h.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) &&
                  n == bytes.size() && FlushFileBuffers(h.get());
    }
    if (!written || !MoveFileExW(temp.c_str(), w.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(temp.c_str());
        return false;
    }
    return true;
}

bool FlushFile(const std::string& path) {
    std::wstring w = win32::Widen(path);
    if (w.empty())
        return false;
    // The engine writes through a handle of its own, which lets this one in.
    Handle h(CreateFileW(w.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
    return h.ok() && FlushFileBuffers(h.get());
}

bool FlushFilesTogether(const std::vector<std::string>& paths) {
    // No flush of a whole volume without an administrator's rights: each file's own, several
    // at once, so that the disk's commits serve more than one.
    constexpr size_t kAtOnce = 8;
    std::atomic<size_t> next{0};
    std::atomic<bool> ok{true};
    auto flushSome = [&] {
        for (size_t i = next++; i < paths.size(); i = next++) {
            if (!FlushFile(paths[i]))
                ok = false;
        }
    };
    ThreadGroup helpers;
    for (size_t i = 1; i < std::min(kAtOnce, paths.size()); ++i)
        helpers.Run(flushSome);  // without a helper, the others flush its share
    flushSome();
    helpers.Wait();
    return ok.load();
}

void StartFlushFile(const std::string&) {}

bool FlushFolderOf(const std::string&) {
    return true;
}

}  // namespace platform
