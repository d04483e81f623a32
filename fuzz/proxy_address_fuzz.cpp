// Fuzzes the reading of proxy addresses: whatever is read has a host and a port in range,
// a user and password SOCKS5 can carry, and its display form never holds them; read
// again, the display form gives the same proxy without them.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/proxy_address.h"

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    engine::ProxyAddress p;
    if (!engine::ParseProxyAddress(text, &p))
        return 0;
    Check(!p.host.empty() && p.port >= 1 && p.port <= 65535);
    Check(!p.user || (!p.user->empty() && p.user->size() <= 255));
    Check(p.password.size() <= 255);
    Check(p.user || p.password.empty());
    const std::string shown = engine::ProxyForDisplay(p);
    Check(shown.find('@') == std::string::npos);
    engine::ProxyAddress again;
    Check(engine::ParseProxyAddress(shown, &again));
    Check(again.kind == p.kind && again.host == p.host && again.port == p.port && !again.user);
    Check(engine::ProxyAuthorization(again).empty());
    Check(engine::ProxyAuthorization(p).empty() == !p.user);
    return 0;
}
