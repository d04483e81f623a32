/*
 * Reads one environment variable through the wide API and returns its value as UTF-8, or nothing
 * when the variable is not set.
 */
#include <windows.h>

#include <vector>

#include "platform/environment.h"

namespace platform {

std::optional<std::string> EnvironmentVariable(const char* name) {
    std::wstring wide;
    for (const char* p = name; *p; ++p)
        wide += static_cast<wchar_t>(static_cast<unsigned char>(*p));  // names are ASCII
    DWORD size = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
    // A zero size means "not set" only when the error says so; any other failure reads as an empty
    // value.
    if (size == 0)
        return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt : std::optional<std::string>("");
    std::vector<wchar_t> value(size);
    DWORD got = GetEnvironmentVariableW(wide.c_str(), value.data(), size);
    // A buffer that fits gives a count below size, because the count leaves out the terminator; a
    // value that grew or vanished between the two calls reads as empty.
    if (got == 0 || got >= size)
        return std::string();
    int bytes = WideCharToMultiByte(CP_UTF8, 0, value.data(), static_cast<int>(got), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, value.data(), static_cast<int>(got), utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}

}  // namespace platform
