/*
 * Checks the exact bytes of the request head that BuildRequest writes for each mix of RequestInput
 * fields: range, referer, keep-alive, proxy, proxy credentials and credentials in the address. It
 * also checks the limit on the path's length. Input parses an address into a RequestInput, and
 * each case then sets only the fields it tests.
 */
#include "engine/request.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// The other fields keep their defaults. EXPECT_TRUE is used rather than ASSERT_TRUE because a
// gtest assertion cannot return from a function that returns a value.
RequestInput Input(const char* address) {
    RequestInput in;
    EXPECT_TRUE(ParseUrl(address, &in.url));
    return in;
}

TEST(RequestTest, ExactBytes) {
    const std::string ua = "User-Agent: Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\n";
    // Every direct request without keepAlive ends with these lines, so a change to them shows up
    // in almost every case.
    const std::string tail = "Pragma: no-cache\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n";
    struct Case {
        const char* name;
        RequestInput in;
        std::string expected;
    };
    // The space must come out escaped as %20, and the non-default port must appear in both Host
    // and the derived Referer.
    RequestInput block = Input("http://mp3.qzln.com:8080/mp3/a b.mp3");
    // Setting only rangeFrom gives an open range, "bytes=2097152-".
    block.rangeFrom = 2097152;
    RequestInput referer = Input("http://h/x.mp3");
    // The CR LF inside the given referer comes out as %0D%0A, so it cannot start a header line of
    // its own.
    referer.referer = std::string("http://page/\r\nX: 1");
    RequestInput emptyReferer = Input("http://h/x.mp3");
    // An empty string that has been set is sent as an empty Referer header. Leaving the field
    // unset gives the referer derived from the address instead.
    emptyReferer.referer = std::string();
    RequestInput proxy = Input("http://h:81/d/x.mp3?a=1");
    // Through a proxy the head carries the absolute address and ends with Proxy-Connection instead
    // of Accept, Referer and the no-cache lines.
    proxy.viaProxy = true;
    RequestInput proxyBlock = proxy;
    proxyBlock.rangeFrom = 7;
    RequestInput proxyAuth = proxyBlock;
    // Proxy-Authorization is placed after Range and before Proxy-Connection.
    proxyAuth.proxyAuthorization = "Basic dTpw";
    RequestInput closedBlock = block;  // the terminal program's: a closed range on a kept connection
    // With rangeTo set the range is closed, and keepAlive replaces "Connection: close" with
    // "Connection: keep-alive".
    closedBlock.rangeTo = 3145727;
    closedBlock.keepAlive = true;
    RequestInput keptFirst = Input("http://h/x.mp3");
    keptFirst.keepAlive = true;
    // "dTpw" is "u:p", "YSBiOmNAZA==" "a b:c@d": percent escapes decoded, the last "@" ends them.
    RequestInput credentials = Input("http://u:p@h/x.mp3");
    RequestInput escapedCredentials = Input("http://a%20b:c@d@h/x.mp3");
    escapedCredentials.viaProxy = true;
    RequestInput moved;
    ASSERT_TRUE(ResolveLocation(Input("https://h/a/b.mp3").url, "/this/moo.html/14130002#fragmentpart", &moved.url));
    const Case cases[] = {
        // Inside TLS the head is the same as in the clear; a fragment never reaches it.
        {"https with a fragment", Input("https://mp3.qzln.com/mp3/1234.mp3#t=10"),
         "GET /mp3/1234.mp3 HTTP/1.1\r\nHost: mp3.qzln.com\r\nAccept: */*\r\nReferer: https://mp3.qzln.com/mp3\r\n" +
             ua + tail},
        {"redirect with a fragment", moved,
         "GET /this/moo.html/14130002 HTTP/1.1\r\nHost: h\r\nAccept: */*\r\nReferer: https://h/this/moo.html\r\n" + ua +
             tail},
        {"first request", Input("http://mp3.qzln.com/mp3/1234.mp3"),
         "GET /mp3/1234.mp3 HTTP/1.1\r\nHost: mp3.qzln.com\r\nAccept: */*\r\nReferer: http://mp3.qzln.com/mp3\r\n" +
             ua + tail},
        {"block request", block,
         "GET /mp3/a%20b.mp3 HTTP/1.1\r\nHost: mp3.qzln.com:8080\r\nAccept: */*\r\n"
         "Referer: http://mp3.qzln.com:8080/mp3\r\n" +
             ua + "Range: bytes=2097152-\r\n" + tail},
        {"closed block request, kept open", closedBlock,
         "GET /mp3/a%20b.mp3 HTTP/1.1\r\nHost: mp3.qzln.com:8080\r\nAccept: */*\r\n"
         "Referer: http://mp3.qzln.com:8080/mp3\r\n" +
             ua +
             "Range: bytes=2097152-3145727\r\nPragma: no-cache\r\nCache-Control: no-cache\r\n"
             "Connection: keep-alive\r\n\r\n"},
        {"first request, kept open", keptFirst,
         "GET /x.mp3 HTTP/1.1\r\nHost: h\r\nAccept: */*\r\nReferer: http://h\r\n" + ua +
             "Pragma: no-cache\r\nCache-Control: no-cache\r\nConnection: keep-alive\r\n\r\n"},
        {"given referer", referer,
         "GET /x.mp3 HTTP/1.1\r\nHost: h\r\nAccept: */*\r\nReferer: http://page/%0D%0AX: 1\r\n" + ua + tail},
        {"empty referer", emptyReferer, "GET /x.mp3 HTTP/1.1\r\nHost: h\r\nAccept: */*\r\nReferer: \r\n" + ua + tail},
        {"proxy", proxy,
         "GET http://h:81/d/x.mp3?a=1 HTTP/1.1\r\nHost: h:81\r\n" + ua + "Proxy-Connection: Keep-Alive\r\n\r\n"},
        {"proxy block", proxyBlock,
         "GET http://h:81/d/x.mp3?a=1 HTTP/1.1\r\nHost: h:81\r\n" + ua +
             "Range: bytes=7-\r\nProxy-Connection: Keep-Alive\r\n\r\n"},
        {"credentials", credentials,
         "GET /x.mp3 HTTP/1.1\r\nHost: h\r\nAuthorization: Basic dTpw\r\nAccept: */*\r\nReferer: http://h\r\n" + ua +
             tail},
        {"credentials through a proxy: for the server, not the proxy", escapedCredentials,
         "GET http://h/x.mp3 HTTP/1.1\r\nHost: h\r\nAuthorization: Basic YSBiOmNAZA==\r\n" + ua +
             "Proxy-Connection: Keep-Alive\r\n\r\n"},
        {"proxy with a user", proxyAuth,
         "GET http://h:81/d/x.mp3?a=1 HTTP/1.1\r\nHost: h:81\r\n" + ua +
             "Range: bytes=7-\r\nProxy-Authorization: Basic dTpw\r\nProxy-Connection: Keep-Alive\r\n\r\n"},
    };
    // Each case must build and then match byte for byte.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string head;
        ASSERT_TRUE(BuildRequest(c.in, &head));
        EXPECT_EQ(head, c.expected);
    }
}

// The path is counted after escaping, with a limit of 1023 bytes. "/" plus 1022 letters is 1023
// and passes, and "/" plus 1023 letters is 1024 and fails. "/" plus 1020 letters plus a space
// escaped to %20 is also 1024 and fails, though it is only 1022 bytes before escaping.
TEST(RequestTest, PathLimitCountsTheEscapedBytes) {
    std::string head;
    EXPECT_TRUE(BuildRequest(Input(("http://h/" + std::string(1022, 'a')).c_str()), &head));
    EXPECT_FALSE(BuildRequest(Input(("http://h/" + std::string(1023, 'a')).c_str()), &head));
    EXPECT_FALSE(BuildRequest(Input(("http://h/" + std::string(1020, 'a') + " ").c_str()), &head));
}

}  // namespace
}  // namespace engine
