// The user's proxy in the Wine prefix's registry for the length of a test, written as the
// system's settings dialog writes it: the values that WinINet reads (ProxyEnable,
// ProxyServer, ProxyOverride) and the connection record that WinHTTP reads
// (Connections\DefaultConnectionSettings). What stood there before is put back on
// destruction; support/wine-proxy.sh stop clears both as a safety net.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class SystemProxySetting {
  public:
    // `server` in the system's notation ("host:port", "http=...;https=..."), `bypass` as
    // ProxyOverride, `script` an auto-configuration address; all empty: no proxy.
    SystemProxySetting(const std::string& server, const std::string& bypass, const std::string& script = "");
    ~SystemProxySetting();
    SystemProxySetting(const SystemProxySetting&) = delete;
    SystemProxySetting& operator=(const SystemProxySetting&) = delete;

  private:
    struct Saved {
        const wchar_t* key = nullptr;
        const wchar_t* name = nullptr;
        bool existed = false;
        DWORD type = 0;
        std::vector<BYTE> data;
    };
    std::vector<Saved> saved_;
};
