// Fuzzes the no_proxy list: any list and host, never a crash; the answer is the same
// for the list written twice, "*" covers every host, and a host is never covered by a
// list that cannot be read.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "job/no_proxy.h"

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string list = in.ConsumeRandomLengthString(200);
    const std::string host = in.ConsumeRemainingBytesAsString();
    job::NoProxyList once, twice, all;
    const bool readable = once.Parse(list);
    Check(twice.Parse(list + "," + list) == readable);
    if (!readable) {
        Check(!once.Bypasses(host));  // left empty
        return 0;
    }
    Check(once.Bypasses(host) == twice.Bypasses(host));
    Check(all.Parse(list + ",*") && all.Bypasses(host));
    return 0;
}
