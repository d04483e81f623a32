#include "engine/url.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(UrlTest, Parse) {
    struct Case {
        const char* address;
        const char *scheme, *hostPort, *host;
        int port;
        const char* path;
    };
    const Case cases[] = {
        {"http://mp3.qzln.com/mp3/123.mp3", "http", "mp3.qzln.com", "mp3.qzln.com", 80, "/mp3/123.mp3"},
        {"HTTP://Host:8080/a?b=c/d", "http", "Host:8080", "Host", 8080, "/a?b=c/d"},
        {"ftp://h/f", "ftp", "h", "h", 21, "/f"},
        {"mms://h/f", "mms", "h", "h", 1755, "/f"},
        {"MMST://h/f", "mmst", "h", "h", 1755, "/f"},
        {"rtsp://h/f", "rtsp", "h", "h", 554, "/f"},
        {"http://[::1]:81/x", "http", "[::1]:81", "::1", 81, "/x"},
        {"http://h/", "http", "h", "h", 80, "/"},
        {"HTTPS://h/x", "https", "h", "h", 443, "/x"},
        {"https://127.0.0.1:8443/a", "https", "127.0.0.1:8443", "127.0.0.1", 8443, "/a"},
        // The fragment never reaches the path, the Host line or the Referer.
        {"http://h/this/moo.html/14130002#fragmentpart", "http", "h", "h", 80, "/this/moo.html/14130002"},
        {"http://h/a?q=1#f/g?h", "http", "h", "h", 80, "/a?q=1"},
        {"http://h/#", "http", "h", "h", 80, "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        Url u;
        ASSERT_TRUE(ParseUrl(c.address, &u));
        EXPECT_EQ(u.scheme, c.scheme);
        EXPECT_EQ(u.hostPort, c.hostPort);
        EXPECT_EQ(u.host, c.host);
        EXPECT_EQ(u.port, c.port);
        EXPECT_EQ(u.path, c.path);
        EXPECT_EQ(u.text, std::string(c.address).substr(0, std::string(c.address).find('#')));
    }
    // Refused, and why: a port of digits out of range is named, whether a path follows or not.
    const struct {
        const char* address;
        UrlFault fault;
    } refused[] = {
        {"http://h#x/y", UrlFault::kMalformed},
        {"", UrlFault::kMalformed},
        {"httpx://h/x", UrlFault::kScheme},
        {"gopher://h/x", UrlFault::kScheme},
        {"h/x", UrlFault::kMalformed},
        {"http://h", UrlFault::kMalformed},
        {"http:///x", UrlFault::kMalformed},
        {"http://h:/x", UrlFault::kMalformed},
        {"http://h:0/x", UrlFault::kPortRange},
        {"http://h:65536/x", UrlFault::kPortRange},
        {"http://h:99999/x", UrlFault::kPortRange},
        {"http://h:99999", UrlFault::kPortRange},
        {"http://u:p@h:123456789012345678901234/x", UrlFault::kPortRange},
        {"http://[::1]:70000/x", UrlFault::kPortRange},
        {"http://:99999/x", UrlFault::kMalformed},    // no host
        {"http://h:000080/x", UrlFault::kMalformed},  // in range, but more digits than a port has
        {"http://h:8a/x", UrlFault::kMalformed},
        {"http://h:-1/x", UrlFault::kMalformed},
        {"http://h\r\nX: y/x", UrlFault::kMalformed},
        {"http://h\x7f/x", UrlFault::kMalformed},
        {"http://a b/x", UrlFault::kMalformed},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.address);
        Url u;
        UrlFault fault = UrlFault::kNone;
        EXPECT_FALSE(ParseUrl(c.address, &u));
        EXPECT_FALSE(ParseUrl(c.address, &u, &fault));
        EXPECT_EQ(fault, c.fault);
    }
    Url u;
    UrlFault fault = UrlFault::kMalformed;
    EXPECT_TRUE(ParseUrl("http://h:65535/x", &u, &fault));
    EXPECT_EQ(fault, UrlFault::kNone);
}

TEST(UrlTest, ResolveLocation) {
    Url base;
    ASSERT_TRUE(ParseUrl("http://h:81/a/b/c.mp3?q=1", &base));
    struct Case {
        const char* location;
        const char* result;  // nullptr: refused
    };
    const Case cases[] = {
        {"http://other/x.mp3", "http://other/x.mp3"},
        {"http://other", "http://other/"},
        {"HTTP://Other:90/y", "HTTP://Other:90/y"},
        {"//cdn/z.mp3", "http://cdn/z.mp3"},
        {"/root.mp3", "http://h:81/root.mp3"},
        {"d.mp3", "http://h:81/a/b/d.mp3"},
        {"  d.mp3 ", "http://h:81/a/b/d.mp3"},
        {"../e.mp3?x=/y", "http://h:81/a/e.mp3?x=/y"},
        {"./../../../f", "http://h:81/f"},
        {"?r=2", "http://h:81/a/b/c.mp3?r=2"},
        {"https://h/x", "https://h/x"},
        {"https://h", "https://h/"},
        {"/this/moo.html/14130002#fragmentpart", "http://h:81/this/moo.html/14130002"},
        {"http://o/x.mp3#a b", "http://o/x.mp3"},
        {"d.mp3#", "http://h:81/a/b/d.mp3"},
        {"#only", "http://h:81/a/b/c.mp3?q=1"},
        {"", nullptr},
        {"httpx://h/x", nullptr},
        {"http://bad\rhost/x", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        Url u;
        bool ok = ResolveLocation(base, c.location, &u);
        ASSERT_EQ(ok, c.result != nullptr);
        if (ok) {
            EXPECT_EQ(u.text, c.result);
        }
    }
}

TEST(UrlTest, Credentials) {
    Url u;
    ASSERT_TRUE(ParseUrl("http://user:p@ss@h:81/a.mp3", &u));
    EXPECT_EQ(u.userinfo, "user:p@ss");
    EXPECT_EQ(u.hostPort, "h:81");
    EXPECT_EQ(u.host, "h");
    // Neither the Referer nor any other use of the address carries them.
    EXPECT_EQ(u.text, "http://h:81/a.mp3");
    ASSERT_TRUE(ParseUrl("http://h/a@b.mp3", &u));
    EXPECT_EQ(u.userinfo, "");
    EXPECT_EQ(u.path, "/a@b.mp3");

    // After a redirect they go along to the same scheme, host and port only.
    Url base;
    ASSERT_TRUE(ParseUrl("http://u:p@h:81/a/b.mp3", &base));
    struct Case {
        const char* location;
        const char* userinfo;
    };
    const Case cases[] = {
        {"c.mp3", "u:p"},
        {"/x/c.mp3", "u:p"},
        {"http://h:81/c.mp3", "u:p"},
        {"//h:81/c.mp3", "u:p"},
        {"http://H:81/c.mp3", ""},  // another spelling is another host to this rule, as to curl
        {"http://h/c.mp3", ""},
        {"https://h:81/c.mp3", ""},
        {"http://other:81/c.mp3", ""},
        {"//other/c.mp3", ""},
        {"http://v:w@other/c.mp3", "v:w"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        Url target;
        ASSERT_TRUE(ResolveLocation(base, c.location, &target));
        EXPECT_EQ(target.userinfo, c.userinfo);
    }
}

TEST(UrlTest, AddressForDisplay) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://user:secret@h/a.mp3", "http://user:***@h/a.mp3"},
        {"https://u:p@ss@h:81/a.mp3?x=@y", "https://u:***@h:81/a.mp3?x=@y"},
        {"http://user@h/a.mp3", "http://user@h/a.mp3"},
        {"http://h/a@b:c.mp3", "http://h/a@b:c.mp3"},
        {"http://h:81/a.mp3", "http://h:81/a.mp3"},
        {"not an address", "not an address"},
        {"http://u:secret@h", "http://u:***@h"},
    };
    for (const auto& [address, shown] : cases) {
        SCOPED_TRACE(address);
        EXPECT_EQ(AddressForDisplay(address), shown);
    }
}

TEST(UrlTest, Escaping) {
    EXPECT_EQ(EscapePath("/a b/c\r\nd\x7f\x01\xb8\xe8.mp3"), "/a%20b/c%0D%0Ad%7F%01\xb8\xe8.mp3");
    EXPECT_EQ(EscapeHeaderValue("a b\r\nX: y\t"), "a b%0D%0AX: y%09");
    EXPECT_EQ(DefaultReferer("http://h/mp3/1.mp3"), "http://h/mp3");
    EXPECT_EQ(DefaultReferer("http://h/1.mp3"), "http://h");
}

}  // namespace
}  // namespace engine
