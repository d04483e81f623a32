#include "platform/address_parts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(AddressParts, SplitsAtTheSchemeTheLastAtAndTheAuthoritysEnd) {
    const struct {
        const char* address;
        const char* ends;
        const char* scheme;  // nullptr: none
        const char* userinfo;
        const char* hostPort;
        const char* rest;
    } cases[] = {
        {"http://h:81/a/b", "/", "http", nullptr, "h:81", "/a/b"},
        {"HTTP://u:p@h/x", "/", "HTTP", "u:p", "h", "/x"},
        {"http://u:p@ss@h/x@y", "/", "http", "u:p@ss", "h", "/x@y"},  // a password with an "@"
        {"http://@h/", "/", "http", "", "h", "/"},
        {"http://[::1]:8080/", "/", "http", nullptr, "[::1]:8080", "/"},
        {"http://h", "/", "http", nullptr, "h", ""},
        {"http://h?q=1#f", "/", "http", nullptr, "h?q=1#f", ""},
        {"http://h?q=1#f", "/?#", "http", nullptr, "h", "?q=1#f"},
        {"user@proxy:3128/", "/", nullptr, "user", "proxy:3128", "/"},
        {"://h/", "/", "", nullptr, "h", "/"},
        {"", "/", nullptr, nullptr, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const platform::AddressParts p = platform::SplitAddress(c.address, c.ends);
        // ASSERT, not EXPECT: if the presence is wrong, the dereference below would touch an empty
        // optional, so the test stops here instead.
        ASSERT_EQ(p.scheme.has_value(), c.scheme != nullptr);
        if (c.scheme) {
            EXPECT_EQ(*p.scheme, c.scheme);
        }
        ASSERT_EQ(p.userinfo.has_value(), c.userinfo != nullptr);
        if (c.userinfo) {
            EXPECT_EQ(*p.userinfo, c.userinfo);
        }
        EXPECT_EQ(p.hostPort, c.hostPort);
        EXPECT_EQ(p.rest, c.rest);
    }
}

}  // namespace
