// The proxy that the user's system sets for an address. On Windows: the user's settings as
// WinHTTP reads them, with the auto-configuration script (or auto-detection) when one is set,
// the same settings that WinINet's page fetch follows. Other systems keep no such setting here
// (their proxies come from the environment, which the terminal program reads itself).
#pragma once

#include <string>

namespace platform {

// The proxy for `address` as the engine takes it: "http://host:port" or "socks5://host:port",
// empty for a direct connection (no system proxy, the address bypassed, or the script's
// DIRECT). May block while an auto-configuration script is found and run; call it where
// waiting for the network is allowed.
std::string SystemProxyFor(const std::string& address);

}  // namespace platform
