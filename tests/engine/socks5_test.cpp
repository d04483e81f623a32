/*
 * Tests the SOCKS5 client handshake byte by byte. Each case gives a target, an optional user and
 * password, every byte the proxy answers, and every byte the client must send back. The first test
 * feeds the proxy's bytes to Socks5Handshake split into two pieces at every position, and then one
 * byte at a time. Each way must give the same outgoing bytes, end state, error, reply code and
 * count of consumed bytes. The calls go Start, then Feed any number of times, then the accessors.
 */
#include "engine/socks5.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

using State = Socks5Handshake::State;
using Error = Socks5Handshake::Error;
using namespace std::string_literals;

// One conversation. state, error and reply are what the handshake must report once all of the
// proxy's bytes have been offered.
struct Case {
    const char* name;
    Socks5Target target;
    std::optional<std::string> user;
    std::string password;
    std::string proxySays;   // every byte the proxy sends, in order
    std::string clientSays;  // every byte the client sends, greeting included
    State state;
    Error error;
    // Nonzero only in rows whose error is kReply, where it is the proxy's code: 5 for "connection
    // refused", 2 for "not allowed".
    int reply;
    // Bytes of proxySays consumed until the handshake ended or failed. In "name, no auth" that is
    // 2 bytes of method answer plus 10 of kBoundV4, so 12. For kBound the test ignores this field.
    size_t used;
};

const std::string kNamed = "\x05\x01\x00\x03\x0cmp3.qzln.com\x1f\x90"s;  // CONNECT mp3.qzln.com:8080
// Ten bytes long, so a row that answers the method with two bytes and then sends this consumes 12.
const std::string kBoundV4 = "\x05\x00\x00\x01\x7f\x00\x00\x01\x04\x38"s;

const Case kCases[] = {
    {"name, no auth",
     {"mp3.qzln.com", "", 8080},
     std::nullopt,
     "",
     "\x05\x00"s + kBoundV4,
     "\x05\x01\x00"s + kNamed,
     State::kOpen,
     Error::kNone,
     0,
     12},
    {"IPv4 address",
     {"", "\x7f\x00\x00\x01"s, 80},
     std::nullopt,
     "",
     "\x05\x00"s + kBoundV4,
     "\x05\x01\x00\x05\x01\x00\x01\x7f\x00\x00\x01\x00\x50"s,
     State::kOpen,
     Error::kNone,
     0,
     12},
    {"IPv6 address, bound IPv6",
     {"", std::string(15, '\0') + "\x01", 443},
     std::nullopt,
     "",
     "\x05\x00\x05\x00\x00\x04"s + std::string(16, '\x01') + "\x01\xbb",
     "\x05\x01\x00\x05\x01\x00\x04"s + std::string(15, '\0') + "\x01\x01\xbb",
     State::kOpen,
     Error::kNone,
     0,
     24},
    {"bound name",
     {"mp3.qzln.com", "", 8080},
     std::nullopt,
     "",
     "\x05\x00\x05\x00\x00\x03\x03"
     "abc\x00\x01"s,
     "\x05\x01\x00"s + kNamed,
     State::kOpen,
     Error::kNone,
     0,
     12},
    {"user and password",
     {"mp3.qzln.com", "", 8080},
     "user",
     "pw",
     "\x05\x02\x01\x00"s + kBoundV4,
     "\x05\x02\x00\x02\x01\x04user\x02pw"s + kNamed,
     State::kOpen,
     Error::kNone,
     0,
     14},
    {"user offered, none needed",
     {"mp3.qzln.com", "", 8080},
     "user",
     "pw",
     "\x05\x00"s + kBoundV4,
     "\x05\x02\x00\x02"s + kNamed,
     State::kOpen,
     Error::kNone,
     0,
     12},
    {"wrong password",
     {"mp3.qzln.com", "", 8080},
     "user",
     "pw",
     "\x05\x02\x01\x01"s,
     "\x05\x02\x00\x02\x01\x04user\x02pw"s,
     State::kFailed,
     Error::kAuthRejected,
     0,
     4},
    {"password wanted, none given",
     {"mp3.qzln.com", "", 8080},
     std::nullopt,
     "",
     "\x05\xff"s,
     "\x05\x01\x00"s,
     State::kFailed,
     Error::kNoMethod,
     0,
     2},
    {"a method not offered",
     {"mp3.qzln.com", "", 8080},
     std::nullopt,
     "",
     "\x05\x02"s,
     "\x05\x01\x00"s,
     State::kFailed,
     Error::kNoMethod,
     0,
     2},
    {"connection refused",
     {"mp3.qzln.com", "", 8080},
     std::nullopt,
     "",
     "\x05\x00\x05\x05\x00\x01"s,
     "\x05\x01\x00"s + kNamed,
     State::kFailed,
     Error::kReply,
     5,
     6},
    {"not allowed",
     {"mp3.qzln.com", "", 8080},
     std::nullopt,
     "",
     "\x05\x00\x05\x02\x00\x01"s,
     "\x05\x01\x00"s + kNamed,
     State::kFailed,
     Error::kReply,
     2,
     6},
    {"SOCKS4 answer",
     {"mp3.qzln.com", "", 8080},
     std::nullopt,
     "",
     "\x00\x5a"s,
     "\x05\x01\x00"s,
     State::kFailed,
     Error::kNotSocks5,
     0,
     2},
    {"an HTTP proxy",
     {"mp3.qzln.com", "", 8080},
     std::nullopt,
     "",
     "HTTP/1.1 400 Bad"s,
     "\x05\x01\x00"s,
     State::kFailed,
     Error::kNotSocks5,
     0,
     2},
    {"bad address type",
     {"mp3.qzln.com", "", 8080},
     std::nullopt,
     "",
     "\x05\x00\x05\x00\x00\x09"s,
     "\x05\x01\x00"s + kNamed,
     State::kFailed,
     Error::kNotSocks5,
     0,
     6},
    {"bad auth version",
     {"mp3.qzln.com", "", 8080},
     "u",
     "",
     "\x05\x02\x05\x00"s,
     "\x05\x02\x00\x02\x01\x01u\x00"s,
     State::kFailed,
     Error::kNotSocks5,
     0,
     4},
    {"cut short",
     {"mp3.qzln.com", "", 8080},
     std::nullopt,
     "",
     "\x05\x00\x05\x00\x00\x01\x7f"s,
     "\x05\x01\x00"s + kNamed,
     State::kBound,
     Error::kNone,
     0,
     7},
};

// Fed in two pieces split at every position, and byte by byte: the same bytes go back
// and the handshake ends at the same byte.
TEST(Socks5Test, ConversationAtEverySplit) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The trailing "GET" proves that Feed stops at the end of the handshake and leaves what
        // follows unconsumed.
        const std::string in = c.proxySays + "GET";  // what follows the end is not the handshake's
        // Splits 0 to in.size() include an empty first piece and an empty second piece. The extra
        // value in.size()+1 selects byte-by-byte feeding.
        for (size_t split = 0; split <= in.size() + 1; ++split) {
            SCOPED_TRACE("split " + std::to_string(split));
            Socks5Handshake h(c.target, c.user, c.password);
            std::string sent = h.Start();
            size_t used = 0;
            if (split == in.size() + 1) {
                // Every Feed after the end must return 0, or the summed count would exceed c.used.
                for (size_t i = 0; i < in.size(); ++i)
                    used += h.Feed(&in[i], 1, &sent);
            } else {
                used = h.Feed(in.data(), split, &sent);
                // Offers only what the first call left. If the first call already ended the
                // handshake, this call must consume nothing.
                used += h.Feed(in.data() + used, in.size() - used, &sent);
            }
            // ASSERT, since the other checks mean little once the state differs; it ends this
            // split only.
            ASSERT_EQ(h.state(), c.state);
            EXPECT_EQ(h.error(), c.error);
            EXPECT_EQ(h.reply(), c.reply);
            // sent collects Start's greeting and whatever each Feed appends, so the whole client
            // side must match whatever the split.
            EXPECT_EQ(sent, c.clientSays);
            // A handshake still in kBound is waiting for more of the bound address, so it must
            // have taken every byte, "GET" included.
            EXPECT_EQ(used, c.state == State::kBound ? in.size() : c.used);
        }
    }
}

TEST(Socks5Test, TargetsThatCannotBeAskedFor) {
    // The name goes after a one-byte length, so 256 characters cannot be asked for while 255 can.
    EXPECT_EQ(Socks5Handshake({std::string(256, 'a'), "", 80}, std::nullopt, "").Start(), "");
    EXPECT_EQ(Socks5Handshake({"", "", 80}, std::nullopt, "").Start(), "");
    // An address of three bytes is neither the 4 nor the 16 that the table's rows use.
    EXPECT_EQ(Socks5Handshake({"", "\x01\x02\x03", 80}, std::nullopt, "").Start(), "");
    EXPECT_NE(Socks5Handshake({std::string(255, 'a'), "", 80}, std::nullopt, "").Start(), "");
}

}  // namespace
}  // namespace engine
