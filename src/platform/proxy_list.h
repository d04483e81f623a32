// The Windows notation of proxy settings, read as one decision for one address. Plain logic
// (no system call), shared so that it is tested natively; platform/win32/system_proxy.cpp
// feeds it what the system holds.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The proxy for `address` (an http or https address) in the engine's form, "http://host:port"
// or "socks5://host:port", or empty for a direct connection.
// `proxyList`: one "host:port" for every scheme, or entries "http=host:port", "https=...",
// "socks=..." separated by ";" or white space, the first of a kind counting. An https
// address takes its own entry, else the one for every scheme, else the SOCKS one; likewise
// an http address. A missing port is 80 (1080 for SOCKS); an entry may name its kind itself
// ("http://host:port", "socks5://host:port"); an entry that cannot be used is passed over.
// `bypassList`: see BypassesProxy.
std::string ProxyFromList(std::string_view proxyList, std::string_view bypassList, std::string_view address);

// Whether `address` goes direct by the bypass list: entries separated by ";", "," or white
// space, each a host with "*" wildcards (".corp" standing for "*.corp"), optionally with
// "scheme://" before and ":port" after, compared without regard to case; "<local>" for the
// names without a dot. As Windows does, loopback (localhost, 127.*, ::1) always goes direct
// unless the list holds "<-loopback>".
bool BypassesProxy(std::string_view bypassList, std::string_view address);

}  // namespace platform
