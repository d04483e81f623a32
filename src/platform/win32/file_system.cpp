#include "platform/file_system.h"

#include <windows.h>

#include "platform/win32/text_convert.h"

namespace platform {
namespace {

std::wstring FromUtf8(const std::string& utf8) {
    if (utf8.empty())
        return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
    return w;
}

std::string ToUtf8(const std::wstring& w) {
    if (w.empty())
        return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace

bool FolderPathFromUtf8(const std::string& utf8, std::string* path) {
    std::string cp936;
    if (utf8.empty() || !win32::NarrowExactly(FromUtf8(utf8), cp936))
        return false;
    *path = cp936;
    return true;
}

bool FileNameForSystem(const std::string& cp936, std::string* name) {
    // The engine opens the file by the wide form of these bytes; a byte that did not decode
    // could have let a separator of its own through.
    std::wstring w = win32::Widen(cp936);
    if (w.empty() || w == L"." || w == L".." || w.find_first_of(L"/\\:") != std::wstring::npos ||
        w.find(L'\0') != std::wstring::npos)
        return false;
    *name = cp936;
    return true;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    // A trailing "\" of the folder's last byte may be the second byte of a character.
    std::wstring w = win32::Widen(folder);
    if (!w.empty() && (w.back() == L'\\' || w.back() == L'/'))
        return folder + name;
    return folder + "\\" + name;
}

std::string PathForDisplay(const std::string& path) {
    return ToUtf8(win32::Widen(path));
}

bool MakeFolders(const std::string& path) {
    std::wstring w = win32::Widen(path);
    if (w.empty())
        return false;
    DWORD attributes = GetFileAttributesW(w.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    size_t slash = w.find_last_of(L"\\/");
    if (slash != std::wstring::npos && slash > 0 && w[slash - 1] != L':' &&
        !MakeFolders(win32::Narrow(w.substr(0, slash))))
        return false;
    CreateDirectoryW(w.c_str(), nullptr);
    attributes = GetFileAttributesW(w.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool PathTaken(const std::string& path) {
    std::wstring w = win32::Widen(path);
    return !w.empty() && GetFileAttributesW(w.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool RemoveFile(const std::string& path) {
    std::wstring w = win32::Widen(path);
    if (w.empty())
        return false;
    // The engine lets go of its file before the front end hears that the task is over or
    // has given it up, so nothing of ours holds it open here.
    return DeleteFileW(w.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

RenameStatus RenameNoReplace(const std::string& from, const std::string& to) {
    std::wstring f = win32::Widen(from), t = win32::Widen(to);
    if (f.empty() || t.empty())
        return RenameStatus::kFailed;
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken.
    if (MoveFileExW(f.c_str(), t.c_str(), 0))
        return RenameStatus::kOk;
    DWORD e = GetLastError();
    return e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS ? RenameStatus::kExists : RenameStatus::kFailed;
}

bool ReadInputFile(const std::string& utf8Path, std::string* content) {
    HANDLE h;
    bool ownHandle = utf8Path != "-";
    if (ownHandle) {
        std::wstring w = FromUtf8(utf8Path);
        h = w.empty() ? INVALID_HANDLE_VALUE
                      : CreateFileW(w.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    } else {
        h = GetStdHandle(STD_INPUT_HANDLE);
    }
    if (h == INVALID_HANDLE_VALUE || h == nullptr)
        return false;
    char buffer[65536];
    bool ok = true;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(h, buffer, sizeof buffer, &got, nullptr)) {
            // The writer of a pipe closing its end is the end of the input.
            ok = GetLastError() == ERROR_BROKEN_PIPE;
            break;
        }
        if (got == 0)
            break;
        content->append(buffer, got);
    }
    if (ownHandle)
        CloseHandle(h);
    return ok;
}

}  // namespace platform
