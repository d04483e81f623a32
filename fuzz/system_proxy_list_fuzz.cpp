// Fuzzes the Windows proxy and bypass lists (what the user's settings and an
// auto-configuration script give): any lists and address, never a crash; a proxy chosen is
// always one the engine reads; an address the bypass list covers goes direct, and "*" covers
// every address.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/proxy_address.h"
#include "platform/proxy_list.h"

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string list = in.ConsumeRandomLengthString(200);
    const std::string bypass = in.ConsumeRandomLengthString(200);
    const std::string address = in.ConsumeRemainingBytesAsString();
    const std::string proxy = platform::ProxyFromList(list, bypass, address);
    if (!proxy.empty()) {
        engine::ProxyAddress parsed;
        Check(engine::ParseProxyAddress(proxy, &parsed));
        Check(!platform::BypassesProxy(bypass, address));
    }
    Check(platform::ProxyFromList(list, bypass + ";*", address).empty());
    return 0;
}
