// The no_proxy list that sends hosts direct.
#include "job/no_proxy.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each case builds a fresh NoProxyList from one no_proxy text and asks whether one host goes
// direct. Names match whole dot-separated labels, ignoring case and a trailing dot, so
// "example.com" covers "mp3.example.com" but not "badexample.com" or "example.com.cn". Brackets
// around an IPv6 address are ignored on either side, and a CIDR entry only matches addresses,
// never names.
TEST(NoProxy, Table) {
    struct Case {
        const char* list;
        const char* host;
        bool bypassed;
    };
    const Case cases[] = {
        {"example.com", "example.com", true},
        {"example.com", "EXAMPLE.com.", true},
        {"example.com", "mp3.example.com", true},
        {".example.com", "example.com", true},
        {"example.com", "badexample.com", false},
        {"example.com", "example.com.cn", false},
        {"mp3.example.com", "example.com", false},
        {"a.b, example.com ,c.d", "x.example.com", true},
        {"a.b example.com", "example.com", true},
        {"*", "anything", true},
        {"*", "127.0.0.1", true},
        {"*.example.com", "x.example.com", true},
        {"*.example.com", "example.com", true},
        {"127.0.0.1", "127.0.0.1", true},
        {"127.0.0.1", "127.0.0.2", false},
        {"10.0.0.0/8", "10.200.3.4", true},
        {"10.0.0.0/8", "11.0.0.1", false},
        {"0.0.0.0/0", "8.8.8.8", true},
        {"192.168.1.1/24", "192.168.1.77", true},
        {"10.0.0.0/8", "10.example.com", false},
        {"::1", "::1", true},
        {"[::1]", "::1", true},
        {"::1", "[::1]", true},
        {"::1", "127.0.0.1", false},
        {"", "example.com", false},
        {",,", "example.com", false},
        {"localhost", "localhost", true},
    };
    // A new list per case, so no entry from an earlier case can leak into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " / " + c.host);
        job::NoProxyList list;
        ASSERT_TRUE(list.Parse(c.list));
        EXPECT_EQ(list.Bypasses(c.host), c.bypassed);
    }
    // These texts must be refused as a whole. In "localhost,a/b" one bad entry spoils the good one
    // before it.
    for (const char* bad :
         {"a/b", "10.0.0.0/", "10.0.0.0/40", "[::1", "[h]", "a\x01b", "a;b", ".", "1.2.3.4/x", "*x", "localhost,a/b"}) {
        SCOPED_TRACE(bad);
        job::NoProxyList list;
        EXPECT_FALSE(list.Parse(bad));
        // After a failed Parse even "localhost" is not bypassed, so nothing read before the bad
        // entry is kept.
        EXPECT_FALSE(list.Bypasses("localhost"));  // nothing of a list that cannot be read
    }
}

// Options over variables over the system's proxy; the no_proxy list over all of them.
}  // namespace
