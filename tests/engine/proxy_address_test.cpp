/*
 * Checks that proxy address text is read into a kind, a host, a port and optional credentials,
 * that text the reader must not accept is refused, and what is built from an accepted address.
 * ProxyForDisplay gives the address without its credentials, and ProxyAuthorization gives the
 * Basic header value for them. Each case parses first and then checks the fields or the built
 * text.
 */
#include "engine/proxy_address.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

using Kind = ProxyAddress::Kind;

// The user is optional, so a missing user (nullopt) differs from an empty one. The password is a
// plain string that stays empty when none is given.
TEST(ProxyAddressTest, Readable) {
    struct Case {
        const char* text;
        Kind kind;
        const char* host;
        int port;
        std::optional<std::string> user;
        const char* password;
        const char* display;
    };
    // As these cases show, the scheme's case is ignored and a bare host:port is read as http. The
    // default ports are 80 for http and 1080 for socks5. Brackets are stripped from an IPv6 host,
    // and percent escapes are decoded in the user and the password.
    const Case cases[] = {
        {"http://127.0.0.1:3128", Kind::kHttp, "127.0.0.1", 3128, std::nullopt, "", "http://127.0.0.1:3128"},
        {"HTTP://proxy.example/", Kind::kHttp, "proxy.example", 80, std::nullopt, "", "http://proxy.example:80"},
        {"proxy:8080", Kind::kHttp, "proxy", 8080, std::nullopt, "", "http://proxy:8080"},
        {"socks5://[::1]", Kind::kSocks5, "::1", 1080, std::nullopt, "", "socks5://[::1]:1080"},
        {"socks5h://u:p%40ss%3A@h:1", Kind::kSocks5h, "h", 1, "u", "p@ss:", "socks5h://h:1"},
        {"http://a%20b@h", Kind::kHttp, "h", 80, "a b", "", "http://h:80"},
        {"http://u:p@ss@h:9", Kind::kHttp, "h", 9, "u", "p@ss", "http://h:9"},  // the last "@" ends the user
        {"socks5://u:@[::ffff:1.2.3.4]:7", Kind::kSocks5, "::ffff:1.2.3.4", 7, "u", "", "socks5://[::ffff:1.2.3.4]:7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ProxyAddress p;
        ASSERT_TRUE(ParseProxyAddress(c.text, &p));
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(p.host, c.host);
        EXPECT_EQ(p.port, c.port);
        EXPECT_EQ(p.user, c.user);
        EXPECT_EQ(p.password, c.password);
        // In every case the display form drops the credentials, writes the port even when it was
        // the default, and puts an IPv6 host back in brackets.
        EXPECT_EQ(ProxyForDisplay(p), c.display);
    }
}

// Each text here must make ParseProxyAddress return false.
TEST(ProxyAddressTest, Unreadable) {
    const std::string longUser(256, 'u');
    const char* cases[] = {
        "",
        "https://h:1",     // a TLS proxy is not one of ours
        "socks4://h:1",    // nor SOCKS4
        "http://",         // no host
        "http://h:0",      // port out of range
        "http://h:65536",  //
        "http://h:",       // empty port
        "http://h:8x",     //
        "http://h/path",   // only a final "/"
        "http://@h",       // empty user
        "http://u%zz@h",   // bad escape
        "http://u%4@h",    // cut-off escape
        "http://h h:1",    // space in the host
        "http://[::1:1",   // unclosed bracket
        "http://[]:1",     //
        "http://[zz]:1",   //
        "http://h:1:2",    //
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        ProxyAddress p;
        EXPECT_FALSE(ParseProxyAddress(text, &p));
    }
    ProxyAddress p;
    // A 256-byte user is refused while a 255-byte one is read, which pins the user's limit at 255
    // bytes.
    EXPECT_FALSE(ParseProxyAddress("socks5://" + longUser + "@h", &p));
    EXPECT_TRUE(ParseProxyAddress("socks5://" + longUser.substr(1) + "@h", &p));
}

// Covers an escaped space in the password, a user with no password, which still yields a header,
// and an address with no user, which yields an empty string.
TEST(ProxyAddressTest, BasicAuthorization) {
    // RFC 7617 section 2's example, and each padding length.
    const std::pair<const char*, const char*> cases[] = {
        {"http://Aladdin:open%20sesame@h", "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},
        {"http://ab:c@h", "Basic YWI6Yw=="},
        {"http://ab:cd@h", "Basic YWI6Y2Q="},
        {"http://ab@h", "Basic YWI6"},
        {"http://h", ""},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        ProxyAddress p;
        ASSERT_TRUE(ParseProxyAddress(text, &p));
        EXPECT_EQ(ProxyAuthorization(p), expected);
    }
}

}  // namespace
}  // namespace engine
