#include "engine/tunnel.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

using State = TunnelAnswer::State;

TEST(TunnelTest, ConnectRequestBytes) {
    const std::string ua = "User-Agent: Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\n\r\n";
    EXPECT_EQ(BuildConnectRequest("mp3.qzln.com:443", ""),
              "CONNECT mp3.qzln.com:443 HTTP/1.1\r\nHost: mp3.qzln.com:443\r\n" + ua);
    EXPECT_EQ(BuildConnectRequest("[::1]:8443", "Basic dTpw"),
              "CONNECT [::1]:8443 HTTP/1.1\r\nHost: [::1]:8443\r\nProxy-Authorization: Basic dTpw\r\n" + ua);
}

// Fed split at every position, the answer ends at the same byte in the same state.
TEST(TunnelTest, AnswerAtEverySplit) {
    struct Case {
        const char* name;
        std::string input;
        State state;
        int status;
        size_t used;  // where the head ends
    };
    const std::string open = "HTTP/1.0 200 Connection established\r\nProxy-agent: tinyproxy/1.11.1\r\n\r\n";
    const std::string denied = "HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 5\r\n\r\n";
    const Case cases[] = {
        {"open", open, State::kOpen, 200, open.size()},
        // Bytes after the head are not the parser's (the caller treats them as an error).
        {"open, then bytes", open + "\x16\x03", State::kOpen, 200, open.size()},
        {"auth wanted", denied + "nope!", State::kRefused, 407, denied.size()},
        {"forbidden, bare LF", "HTTP/1.1 403 Forbidden\n\n", State::kRefused, 403, 24},
        {"not HTTP", "SSH-2.0-OpenSSH\r\n", State::kBroken, 0, 0},
        {"cut short", "HTTP/1.1 200 OK\r\n", State::kReading, 0, 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t split = 0; split <= c.input.size(); ++split) {
            SCOPED_TRACE("split " + std::to_string(split));
            TunnelAnswer a;
            size_t used = a.Feed(c.input.data(), split);
            if (used == split)
                used += a.Feed(c.input.data() + split, c.input.size() - split);
            ASSERT_EQ(a.state(), c.state);
            if (c.state != State::kBroken) {
                EXPECT_EQ(used, c.used);
            }
            if (c.state == State::kOpen || c.state == State::kRefused) {
                EXPECT_EQ(a.status(), c.status);
            }
            if (c.state != State::kReading) {
                EXPECT_EQ(a.Feed("x", 1), 0u);
            }
        }
    }
}

}  // namespace
}  // namespace engine
