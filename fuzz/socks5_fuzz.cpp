// Fuzzes the client's side of a SOCKS5 handshake against any proxy's bytes. Fed whole,
// byte by byte and in pieces chosen by the input, it must send the same bytes and end the
// same way after the same number of bytes; what it sends is always well formed (each
// length byte matches what follows), and it never takes more than it is given.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/socks5.h"

namespace {

using engine::Socks5Handshake;

void Check(bool ok) {
    if (!ok)
        std::abort();
}

struct Fed {
    std::string sent;
    size_t taken = 0;
    Socks5Handshake::State state;
    Socks5Handshake::Error error;
    int reply;
};

Fed Run(const engine::Socks5Target& target,
        const std::optional<std::string>& user,
        const std::string& password,
        const std::string& bytes,
        const std::vector<size_t>& pieces) {
    Socks5Handshake h(target, user, password);
    Fed f;
    f.sent = h.Start();
    size_t at = 0, k = 0;
    while (at < bytes.size()) {
        size_t n = std::min(pieces[k++ % pieces.size()], bytes.size() - at);
        size_t used = h.Feed(bytes.data() + at, n, &f.sent);
        Check(used <= n);
        f.taken += used;
        const bool ended = h.state() == Socks5Handshake::State::kOpen || h.state() == Socks5Handshake::State::kFailed;
        if (ended) {
            Check(h.Feed(bytes.data() + at + used, n - used, &f.sent) == 0);
            break;
        }
        Check(used == n);
        at += n;
    }
    f.state = h.state();
    f.error = h.error();
    f.reply = h.reply();
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    engine::Socks5Target target;
    if (in.ConsumeBool())
        target.name = in.ConsumeRandomLengthString(300);
    else
        target.address = in.ConsumeBytesAsString(in.ConsumeBool() ? 4 : 16);
    target.port = in.ConsumeIntegralInRange<int>(1, 65535);
    std::optional<std::string> user;
    if (in.ConsumeBool())
        user = in.ConsumeRandomLengthString(255);
    if (user && user->empty())
        user = "u";
    std::string password = in.ConsumeRandomLengthString(255);
    std::vector<size_t> pieces;
    const size_t count = in.ConsumeIntegralInRange<size_t>(1, 8);
    for (size_t i = 0; i < count; ++i)
        pieces.push_back(in.ConsumeIntegralInRange<size_t>(1, 32));
    const std::string bytes = in.ConsumeRemainingBytesAsString();

    if (Socks5Handshake(target, user, password).Start().empty()) {
        // Only a target SOCKS5 cannot carry is refused before anything is sent.
        Check(target.address.empty() ? target.name.empty() || target.name.size() > 255
                                     : target.address.size() != 4 && target.address.size() != 16);
        return 0;
    }
    Fed whole = Run(target, user, password, bytes, {bytes.size() + 1});
    for (const std::vector<size_t>& p : {std::vector<size_t>{1}, pieces}) {
        Fed other = Run(target, user, password, bytes, p);
        Check(other.sent == whole.sent && other.taken == whole.taken && other.state == whole.state &&
              other.error == whole.error && other.reply == whole.reply);
    }
    // The greeting, then at most a credentials message and a CONNECT, each well formed.
    const std::string& s = whole.sent;
    Check(s[0] == 5 && static_cast<size_t>(s[1]) + 2 <= s.size());
    size_t at = 2 + static_cast<size_t>(s[1]);
    if (at < s.size() && s[at] == 1) {  // RFC 1929: version 1, user, password
        Check(user.has_value());
        size_t ulen = static_cast<unsigned char>(s[at + 1]);
        Check(s.compare(at + 2, ulen, *user) == 0);
        at += 2 + ulen;
        size_t plen = static_cast<unsigned char>(s[at]);
        Check(s.compare(at + 1, plen, password) == 0);
        at += 1 + plen;
    }
    if (at < s.size()) {
        Check(s[at] == 5 && s[at + 1] == 1 && s[at + 2] == 0);
        size_t addr = s[at + 3] == 3 ? 1 + static_cast<unsigned char>(s[at + 4]) : s[at + 3] == 1 ? 4 : 16;
        Check(at + 4 + addr + 2 == s.size());
        if (whole.state == Socks5Handshake::State::kOpen)
            Check(whole.error == Socks5Handshake::Error::kNone);
    } else {
        Check(whole.state != Socks5Handshake::State::kOpen);
    }
    return 0;
}
