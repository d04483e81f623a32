// HttpFetch over WinINet: one blocking GET, HTTP/1.0, never from or into the cache,
// redirects followed, the system's proxy configuration unless the caller chose the route,
// certificate errors not overlooked.
#include "platform/http_fetch.h"
#include "platform/request_path.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/ascii.h"
#include "platform/win32/text_convert.h"

namespace platform {
namespace {

constexpr wchar_t kUserAgent[] = L"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

struct InternetCloser {
    void operator()(HINTERNET h) const { InternetCloseHandle(h); }
};
using Internet = std::unique_ptr<void, InternetCloser>;

struct Target {
    bool https = false;
    std::string authority;  // user:password@host:port as typed
    std::string path;       // path and query, dot segments resolved
};

bool ParseAddress(const std::string& address, Target& t) {
    size_t colon = address.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    std::string scheme;
    for (size_t i = 0; i < colon; ++i) {
        char c = address[i];
        bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!alpha && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))
            return false;
        scheme += ToLowerAscii(c);
    }
    if (scheme != "http" && scheme != "https")
        return false;
    if (address.compare(colon + 1, 2, "//") != 0)
        return false;
    t.https = scheme == "https";
    std::string rest = address.substr(colon + 3);
    rest.erase(std::min(rest.find('#'), rest.size()));
    size_t end = rest.find_first_of("/?");
    t.authority = rest.substr(0, end);
    if (t.authority.empty())
        return false;
    std::string pathQuery = end == std::string::npos ? std::string() : rest.substr(end);
    size_t q = pathQuery.find('?');
    std::string path = pathQuery.substr(0, q);
    std::string query = q == std::string::npos ? std::string() : pathQuery.substr(q);
    path = RemoveDotSegments(path);
    if (path.empty() || path[0] != '/')
        path.insert(path.begin(), '/');
    t.path = path + query;
    return true;
}

// The system's words for the last failure of a WinINet call, on one line.
std::string LastError() {
    DWORD code = GetLastError();
    wchar_t* text = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             GetModuleHandleW(L"wininet.dll"), code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring w = n && text ? std::wstring(text, n) : std::wstring();
    if (text)
        LocalFree(text);
    while (!w.empty() && (w.back() == L'\r' || w.back() == L'\n' || w.back() == L' ' || w.back() == L'.'))
        w.pop_back();
    std::string out;
    if (!w.empty()) {
        int m = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
        out.resize(static_cast<size_t>(m > 0 ? m : 0));
        if (m > 0)
            WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), m, nullptr, nullptr);
    }
    return out.empty() ? std::string("network error ").append(std::to_string(code)) : out;
}

// A route chosen by the caller, in WinINet's terms: the proxy list, and the login that
// WinINet sends to the proxy (set on the request).
struct ProxyRoute {
    DWORD accessType = INTERNET_OPEN_TYPE_DIRECT;
    std::wstring list;
    std::wstring user, password;
};

std::string PercentDecoded(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && HexDigitValue(s[i + 1]) >= 0 && HexDigitValue(s[i + 2]) >= 0) {
            out += static_cast<char>(HexDigitValue(s[i + 1]) * 16 + HexDigitValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// "" for a direct connection; "http://", "socks5://" or "socks5h://" with an optional
// "user:password@" (checked by the caller). WinINet speaks SOCKS only in version 4, so a
// SOCKS proxy serves the page only when it also speaks that.
ProxyRoute RouteOf(const std::string& proxy) {
    ProxyRoute route;
    if (proxy.empty())
        return route;
    route.accessType = INTERNET_OPEN_TYPE_PROXY;
    std::string rest = proxy;
    bool socks = false;
    const size_t sep = rest.find("://");
    if (sep != std::string::npos) {
        const std::string scheme = ToLowerAscii(std::string_view(rest).substr(0, sep));
        socks = scheme.compare(0, 5, "socks") == 0;
        rest.erase(0, sep + 3);
    }
    rest.erase(std::min(rest.find('/'), rest.size()));
    const size_t at = rest.rfind('@');
    if (at != std::string::npos) {
        const std::string login = rest.substr(0, at);
        const size_t colon = login.find(':');
        route.user = win32::Widen(PercentDecoded(login.substr(0, colon)));
        if (colon != std::string::npos)
            route.password = win32::Widen(PercentDecoded(login.substr(colon + 1)));
        rest.erase(0, at + 1);
    }
    route.list = win32::Widen((socks ? "socks=" : "") + rest);
    return route;
}

}  // namespace

bool HttpGetTakesSocks5() {
    return false;
}

std::string HttpFetch(const std::string& address) {
    return HttpGet(address).body;
}

FetchResult HttpGet(const std::string& address, const Waker* cancel, const std::string* proxy) {
    FetchResult result;
    Target target;
    if (address.empty() || !ParseAddress(address, target)) {
        result.error = "not an http or https address";
        return result;
    }

    // Host, port, user name and password from the authority, by the system's own parser.
    std::wstring base = win32::Widen((target.https ? "https://" : "http://") + target.authority + "/");
    wchar_t host[INTERNET_MAX_HOST_NAME_LENGTH + 1] = {}, user[INTERNET_MAX_USER_NAME_LENGTH + 1] = {},
                                                 password[INTERNET_MAX_PASSWORD_LENGTH + 1] = {};
    URL_COMPONENTSW parts = {};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    parts.dwHostNameLength = ARRAYSIZE(host);
    parts.lpszUserName = user;
    parts.dwUserNameLength = ARRAYSIZE(user);
    parts.lpszPassword = password;
    parts.dwPasswordLength = ARRAYSIZE(password);
    if (!InternetCrackUrlW(base.c_str(), 0, 0, &parts) || host[0] == 0) {
        result.error = "not an http or https address";
        return result;
    }

    // The caller's route, or the system's configuration. Nothing is bypassed on a route of
    // the caller's: it has decided for this address ("<-loopback>" keeps Windows from
    // sending loopback addresses direct on its own).
    const ProxyRoute route = proxy ? RouteOf(*proxy) : ProxyRoute();
    Internet session(proxy ? InternetOpenW(kUserAgent, route.accessType,
                                           route.list.empty() ? nullptr : route.list.c_str(),
                                           route.list.empty() ? nullptr : L"<-loopback>", 0)
                           : InternetOpenW(kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!session) {
        result.error = LastError();
        return result;
    }
    Internet connection(InternetConnectW(session.get(), host, parts.nPort, user[0] ? user : nullptr,
                                         password[0] ? password : nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    if (!connection) {
        result.error = LastError();
        return result;
    }
    // No INTERNET_FLAG_KEEP_CONNECTION: it would add a Connection header of our own.
    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP |
                  INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS;
    if (target.https)
        flags |= INTERNET_FLAG_SECURE;
    const wchar_t* accept[] = {L"*/*", nullptr};
    std::wstring path = win32::Widen(target.path);
    Internet request(HttpOpenRequestW(connection.get(), L"GET", path.c_str(), L"HTTP/1.0", nullptr, accept, flags, 0));
    if (request && !route.user.empty()) {
        InternetSetOptionW(request.get(), INTERNET_OPTION_PROXY_USERNAME, const_cast<wchar_t*>(route.user.c_str()),
                           static_cast<DWORD>(route.user.size()));
        InternetSetOptionW(request.get(), INTERNET_OPTION_PROXY_PASSWORD, const_cast<wchar_t*>(route.password.c_str()),
                           static_cast<DWORD>(route.password.size()));
    }
    if (!request || !HttpSendRequestW(request.get(), nullptr, 0, nullptr, 0)) {
        result.error = LastError();
        return result;
    }
    DWORD status = 0, statusSize = sizeof status;
    if (HttpQueryInfoW(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &statusSize, nullptr))
        result.status = static_cast<int>(status);

    // Read what is there each time: a read that asks for more than has arrived would wait
    // for it, and when the connection then breaks off, the bytes it held would be lost.
    std::string& body = result.body;
    std::string chunk;
    for (;;) {
        if (cancel && cancel->woken()) {
            result.error = "interrupted";
            break;
        }
        DWORD available = 0;
        if (!InternetQueryDataAvailable(request.get(), &available, 0, 0)) {
            result.error = LastError();
            break;
        }
        if (available == 0)
            break;
        chunk.resize(available);
        DWORD got = 0;
        if (!InternetReadFile(request.get(), chunk.data(), available, &got)) {
            result.error = LastError();
            break;
        }
        if (got == 0)
            break;
        body.append(chunk.data(), got);
    }
    return result;
}

}  // namespace platform
