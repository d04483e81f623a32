// Fuzzes the push parser of a proxy's answer to CONNECT. Fed whole, byte by byte and in
// pieces of sizes chosen by the input, it must end in the same state with the same status
// after the same number of bytes, take nothing once it has ended, and open the tunnel
// only on a 2xx status.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/tunnel.h"

namespace {

using engine::TunnelAnswer;

void Check(bool ok) {
    if (!ok)
        std::abort();
}

struct Fed {
    TunnelAnswer answer;
    size_t taken = 0;
};

Fed FeedInPieces(const std::string& bytes, const std::vector<size_t>& pieces) {
    Fed f;
    size_t at = 0, k = 0;
    while (at < bytes.size()) {
        size_t n = std::min(pieces[k++ % pieces.size()], bytes.size() - at);
        size_t used = f.answer.Feed(bytes.data() + at, n);
        Check(used <= n);
        f.taken += used;
        if (f.answer.state() != TunnelAnswer::State::kReading) {
            Check(f.answer.Feed(bytes.data() + at + used, n - used) == 0);
            break;
        }
        Check(used == n);
        at += n;
    }
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    std::vector<size_t> pieces;
    const size_t count = in.ConsumeIntegralInRange<size_t>(1, 8);
    for (size_t i = 0; i < count; ++i)
        pieces.push_back(in.ConsumeIntegralInRange<size_t>(1, 64));
    const std::string bytes = in.ConsumeRemainingBytesAsString();

    Fed whole = FeedInPieces(bytes, {bytes.size() + 1});
    Fed bytewise = FeedInPieces(bytes, {1});
    Fed split = FeedInPieces(bytes, pieces);
    for (const Fed* f : {&bytewise, &split}) {
        Check(f->answer.state() == whole.answer.state());
        Check(f->answer.status() == whole.answer.status());
        Check(f->taken == whole.taken);
    }
    if (whole.answer.state() == TunnelAnswer::State::kOpen)
        Check(whole.answer.status() >= 200 && whole.answer.status() <= 299);
    if (whole.answer.state() == TunnelAnswer::State::kRefused)
        Check(whole.answer.status() < 200 || whole.answer.status() > 299);
    return 0;
}
