// Settings that ctest hands to the Windows tests under Wine, mostly Unix paths into the
// build folder. They are read wide: the narrow environment holds them in the ANSI code
// page, where a clone's folder with Chinese characters comes out wrong under code page 936
// and as "?" under 1252.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

namespace testsupport {

// The variable's value; empty when it is not set.
inline std::wstring EnvW(const wchar_t* name) {
    const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        return {};
    std::wstring value(size, L'\0');
    value.resize(::GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

// A Unix path from ctest as Windows names it ("/a/b c" -> "Z:\a\b c": Wine maps the Unix
// root to Z:); a Windows path is kept. Empty when the variable is not set.
inline std::filesystem::path EnvPath(const wchar_t* name) {
    std::wstring path = EnvW(name);
    if (path.empty() || path[0] != L'/')
        return path;
    for (wchar_t& c : path)
        if (c == L'/')
            c = L'\\';
    return L"Z:" + path;
}

// A path as UTF-8, for the calls of the programs' own code that take UTF-8.
inline std::string Utf8Path(const std::filesystem::path& path) {
    const std::wstring& w = path.native();
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace testsupport
