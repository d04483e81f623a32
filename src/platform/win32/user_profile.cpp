/*
 * Gives the user's interface language as a locale name and the roaming application-data folder,
 * both as UTF-8; either comes back empty when Windows cannot supply it.
 */
#include "platform/user_profile.h"

#include <windows.h>
#include <shlobj.h>

namespace platform {
namespace {

std::string Utf8(const wchar_t* w) {
    // With a length of -1 the count includes the terminating zero, so an empty input gives n = 1
    // and returns an empty string.
    int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1)
        return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w, -1, out.data(), n, nullptr, nullptr);
    out.pop_back();  // the terminating zero
    return out;
}

}  // namespace

std::string MessagesLocale() {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (LCIDToLocaleName(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT), name, LOCALE_NAME_MAX_LENGTH, 0) == 0)
        return std::string();
    return Utf8(name);
}

std::string UserConfigFolder() {
    wchar_t* path = nullptr;
    std::string out;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &path)))
        out = Utf8(path);
    CoTaskMemFree(path);
    return out;
}

}  // namespace platform
