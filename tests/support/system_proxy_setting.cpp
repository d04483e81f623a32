/*
 * Saves five proxy values of the current user's registry, writes a new proxy both as plain values
 * and as the binary connection record, and puts the saved values back in the destructor. The
 * constructor reads every value before it writes any. The destructor restores each value with the
 * type it had and deletes those that did not exist before.
 */
#include "support/system_proxy_setting.h"

#include <cstdint>

namespace {

constexpr wchar_t kSettings[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr wchar_t kConnections[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";

// Flags of the connection record.
constexpr uint32_t kDirect = 1, kNamedProxy = 2, kScript = 4;

// Little-endian: 0x01020304 goes out as 04 03 02 01.
void PutDword(std::vector<BYTE>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// A length dword, then the raw characters with no terminator: "ab" gives 02 00 00 00 'a' 'b'.
void PutText(std::vector<BYTE>& out, const std::string& s) {
    PutDword(out, static_cast<uint32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

// The record: version, a change counter, flags, the proxy list, the bypass list, the
// script address, then fields this test leaves zero.
std::vector<BYTE> ConnectionRecord(const std::string& server, const std::string& bypass, const std::string& script) {
    std::vector<BYTE> out;
    PutDword(out, 0x46);
    PutDword(out, 1);
    // kDirect is always set; the named-proxy and script flags follow whichever arguments are
    // non-empty, so "host:8080" with no script gives 1 | 2 = 3.
    PutDword(out, kDirect | (server.empty() ? 0 : kNamedProxy) | (script.empty() ? 0 : kScript));
    PutText(out, server);
    PutText(out, bypass);
    PutText(out, script);
    out.resize(out.size() + 32, 0);
    return out;
}

std::wstring Wide(const std::string& s) {
    return std::wstring(s.begin(), s.end());  // ASCII settings
}

// A key that can be neither opened nor created leaves the value unwritten, with no report.
void Write(const wchar_t* key, const wchar_t* name, DWORD type, const void* data, DWORD size) {
    HKEY h = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &h, nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExW(h, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(h);
}

void WriteText(const wchar_t* key, const wchar_t* name, const std::string& text) {
    const std::wstring w = Wide(text);
    // The size counts the terminating null: "ab" takes (2 + 1) * 2 = 6 bytes.
    Write(key, name, REG_SZ, w.c_str(), static_cast<DWORD>((w.size() + 1) * sizeof(wchar_t)));
}

}  // namespace

SystemProxySetting::SystemProxySetting(const std::string& server,
                                       const std::string& bypass,
                                       const std::string& script) {
    const std::pair<const wchar_t*, const wchar_t*> values[] = {{kSettings, L"ProxyEnable"},
                                                                {kSettings, L"ProxyServer"},
                                                                {kSettings, L"ProxyOverride"},
                                                                {kSettings, L"AutoConfigURL"},
                                                                {kConnections, L"DefaultConnectionSettings"}};
    for (const auto& [key, name] : values) {
        Saved s;
        s.key = key;
        s.name = name;
        DWORD size = 0;
        // The first call, without a buffer, only asks for the size; a missing value leaves existed
        // false, so the destructor deletes it. RRF_NOEXPAND keeps expandable strings unexpanded,
        // so they are written back as stored.
        if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_ANY | RRF_NOEXPAND, &s.type, nullptr, &size) ==
            ERROR_SUCCESS) {
            s.data.resize(size);
            s.existed = RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_ANY | RRF_NOEXPAND, &s.type, s.data.data(),
                                     &size) == ERROR_SUCCESS;
            // The second call reports the bytes it actually wrote, and the buffer is trimmed to
            // that count.
            s.data.resize(size);
        }
        saved_.push_back(std::move(s));
    }
    // ProxyEnable is 0 when there is no server, even if a script is given.
    const DWORD enable = server.empty() ? 0 : 1;
    Write(kSettings, L"ProxyEnable", REG_DWORD, &enable, sizeof enable);
    WriteText(kSettings, L"ProxyServer", server);
    WriteText(kSettings, L"ProxyOverride", bypass);
    WriteText(kSettings, L"AutoConfigURL", script);
    const std::vector<BYTE> record = ConnectionRecord(server, bypass, script);
    Write(kConnections, L"DefaultConnectionSettings", REG_BINARY, record.data(), static_cast<DWORD>(record.size()));
}

SystemProxySetting::~SystemProxySetting() {
    for (const Saved& s : saved_) {
        if (s.existed)
            Write(s.key, s.name, s.type, s.data.data(), static_cast<DWORD>(s.data.size()));
        else
            RegDeleteKeyValueW(HKEY_CURRENT_USER, s.key, s.name);
    }
}
