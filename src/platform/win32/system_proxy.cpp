// The user's proxy settings as WinHTTP reads them (the ones Internet Options shows and
// WinINet follows), turned into one proxy for one address by platform/proxy_list.
#include "platform/system_proxy.h"

#include <windows.h>
#include <winhttp.h>

#include <atomic>
#include <memory>

#include "platform/proxy_list.h"
#include "platform/win32/text_convert.h"

namespace platform {
namespace {

// The strings WinHTTP hands over are the caller's to free with GlobalFree.
struct GlobalText {
    wchar_t* text = nullptr;
    GlobalText() = default;
    GlobalText(const GlobalText&) = delete;
    GlobalText& operator=(const GlobalText&) = delete;
    ~GlobalText() {
        if (text)
            GlobalFree(text);
    }
};

struct SessionCloser {
    void operator()(HINTERNET h) const { WinHttpCloseHandle(h); }
};
using Session = std::unique_ptr<void, SessionCloser>;

// The settings hold ASCII in practice; anything else passes as UTF-8.
std::string Utf8(const wchar_t* w) {
    if (!w || !*w)
        return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1)
        return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w, -1, out.data(), n, nullptr, nullptr);
    out.pop_back();
    return out;
}

// The script's answer for the address (found by its own address or by auto-detection):
// true with `proxy` set (empty for DIRECT) when there was an answer.
bool AskScript(const std::string& address, const wchar_t* scriptAddress, bool detect, std::string* proxy) {
    Session session(
        WinHttpOpen(L"qzln", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session)
        return false;
    WINHTTP_AUTOPROXY_OPTIONS options = {};
    if (scriptAddress) {
        options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
        options.lpszAutoConfigUrl = scriptAddress;
    }
    if (detect) {
        options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
        options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    }
    options.fAutoLogonIfChallenged = TRUE;
    WINHTTP_PROXY_INFO info = {};
    const std::wstring wideAddress = win32::Widen(address);
    if (!WinHttpGetProxyForUrl(session.get(), wideAddress.c_str(), &options, &info))
        return false;
    GlobalText list, bypass;
    list.text = info.lpszProxy;
    bypass.text = info.lpszProxyBypass;
    *proxy = info.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY
                 ? ProxyFromList(Utf8(list.text), Utf8(bypass.text), address)
                 : std::string();
    return true;
}

// Auto-detection that found no script costs a lookup on the network each time; Windows
// keeps it on by default, and most networks have no script. After a failure, detection
// rests for a while (the settings of a network rarely change within minutes).
constexpr DWORD kDetectRestMs = 5 * 60 * 1000;
std::atomic<DWORD> detectFailedAt{0};
std::atomic<bool> detectFailed{false};

bool DetectionResting() {
    return detectFailed.load() && GetTickCount() - detectFailedAt.load() < kDetectRestMs;
}

}  // namespace

std::string SystemProxyFor(const std::string& address) {
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config = {};
    if (!WinHttpGetIEProxyConfigForCurrentUser(&config))
        return std::string();
    GlobalText script, list, bypass;
    script.text = config.lpszAutoConfigUrl;
    list.text = config.lpszProxy;
    bypass.text = config.lpszProxyBypass;

    // A script that answers decides; one that cannot be found or run leaves the fixed
    // settings in force, as the browsers do.
    std::string proxy;
    const wchar_t* scriptAddress = script.text && *script.text ? script.text : nullptr;
    const bool detect = config.fAutoDetect && !scriptAddress && !DetectionResting();
    if (scriptAddress || detect) {
        if (AskScript(address, scriptAddress, detect, &proxy))
            return proxy;
        if (detect) {
            detectFailedAt = GetTickCount();
            detectFailed = true;
        }
    }
    return ProxyFromList(Utf8(list.text), Utf8(bypass.text), address);
}

}  // namespace platform
