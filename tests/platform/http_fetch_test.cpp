// HttpFetch against the local test server, natively (libcurl) and under Wine (WinINet):
// the exact request that arrives, and the body whatever happens to the exchange.
#include "platform/http_fetch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "support/http_test_server.h"

namespace {

using testsupport::Connection;
using testsupport::HttpTestServer;
using testsupport::Request;
using testsupport::Respond;

// Headers the HTTP client may add by itself; everything else must be ours.
const std::set<std::string> kClientHeaders = {"host"};

// ASCII-only lower-casing for header names: adding 32 turns 'A' (65) into 'a' (97).
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return s;
}

// Sets or clears an environment variable: on POSIX an empty value unsets it, and _putenv_s with an
// empty value removes it on Windows.
void SetVariable(const char* name, const std::string& value) {
#ifdef _WIN32
    _putenv_s(name, value.c_str());
#else
    if (value.empty())
        unsetenv(name);
    else
        setenv(name, value.c_str(), 1);
#endif
}

// A new server for each test, so routes and recorded requests never carry over from one test to
// the next.
class HttpFetchTest : public ::testing::Test {
  protected:
    HttpTestServer server;
};

TEST_F(HttpFetchTest, SendsOneHttp10GetWithOurTwoHeadersOnly) {
    server.Route("/play/1.html?x=1", Respond(200, "page"));
    EXPECT_EQ(platform::HttpFetch(server.BaseUrl() + "/play/1.html?x=1"), "page");
    ASSERT_EQ(server.RequestCount(), 1u);
    const Request r = server.Requests()[0];
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.target, "/play/1.html?x=1");
    EXPECT_EQ(r.version, "HTTP/1.0");
    EXPECT_EQ(r.Header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
    EXPECT_EQ(r.Header("Accept"), "*/*");
    EXPECT_EQ(r.Header("Host"), server.HostPort());
    EXPECT_FALSE(r.Header("Referer"));
    // Apart from the two headers checked above, each header must be one the client adds on its
    // own. Names are lowered first because header names compare case-blind.
    for (const auto& [name, value] : r.headers) {
        std::string n = Lower(name);
        if (n == "user-agent" || n == "accept")
            continue;
        EXPECT_TRUE(kClientHeaders.count(n)) << "unexpected header " << name << ": " << value;
    }
}

TEST_F(HttpFetchTest, RequestPathAsTypedWithDotSegmentsResolvedAndNoFragment) {
    struct Case {
        const char* name;
        std::string typed, target;
    } cases[] = {
        {"fragment cut", "/p?q=1#part", "/p?q=1"},
        {"fragment in the path", "/a#b/c", "/a"},
        {"dot segments", "/a/b/../c/./d", "/a/c/d"},
        {"dot segments above the root", "/../a", "/a"},
        {"percent-encoding kept", "/a%20b/%7e?x=%41", "/a%20b/%7e?x=%41"},
        {"no path", "", "/"},
        {"code page 936 bytes as they are", "/x/\xD6\xD0?q=\xD6\xD0", "/x/\xD6\xD0?q=\xD6\xD0"},
        {"a space goes as %20, the one escape the system client makes", "/a b", "/a%20b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case so that Requests()[0] is this case's request. No route is set, so
        // only the target that arrives is checked, not the reply.
        server.ClearRequests();
        platform::HttpFetch(server.BaseUrl() + c.typed);
        ASSERT_EQ(server.RequestCount(), 1u);
        EXPECT_EQ(server.Requests()[0].target, c.target);
    }
}

TEST_F(HttpFetchTest, AddressesThatSendNothing) {
    const std::string hostPath = server.HostPort() + "/p";
    // The empty address, one without a scheme, an ftp address and one with a single slash after
    // "http:".
    for (const std::string& address : {std::string(), hostPath, "ftp://" + hostPath, "http:/" + hostPath}) {
        SCOPED_TRACE(address);
        EXPECT_EQ(platform::HttpFetch(address), "");
    }
    // Checked once all four addresses have run: together they must have sent no request.
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(HttpFetchTest, BodyOfEveryStatusAndEveryByte) {
    server.Route("/missing", Respond(404, "<p>s_str+\"1.m4a\"}];</p>"));
    // A 404 body comes back as it is, not replaced by an empty string.
    EXPECT_EQ(platform::HttpFetch(server.BaseUrl() + "/missing"), "<p>s_str+\"1.m4a\"}];</p>");
    const std::string withZero("a\0b", 3);
    server.Route("/zero", Respond(200, withZero));
    // The body is built with an explicit length of 3, so its zero byte must come back and not end
    // the body.
    EXPECT_EQ(platform::HttpFetch(server.BaseUrl() + "/zero"), withZero);
    // No Content-Length: the body is whatever arrives until the server closes the connection.
    server.Route("/nolength", [](const Request&, Connection& c) { c.Send("HTTP/1.0 200 OK\r\n\r\nuntil close"); });
    EXPECT_EQ(platform::HttpFetch(server.BaseUrl() + "/nolength"), "until close");
}

TEST_F(HttpFetchTest, RedirectFollowed) {
    server.Route("/old", Respond(302, "moved", {"Location: " + server.BaseUrl() + "/new"}));
    server.Route("/new", Respond(200, "new page"));
    EXPECT_EQ(platform::HttpFetch(server.BaseUrl() + "/old"), "new page");
    // Two requests: the one answered with 302 and the followed one at the Location.
    ASSERT_EQ(server.RequestCount(), 2u);
    EXPECT_EQ(server.Requests()[1].target, "/new");
}

TEST_F(HttpFetchTest, EveryFetchReachesTheServer) {
    // Headers that allow caching for an hour, so a second fetch served from a cache would leave
    // the count at 1.
    server.Route("/cached",
                 Respond(200, "x", {"Cache-Control: max-age=3600", "Expires: Thu, 01 Jan 2099 00:00:00 GMT"}));
    platform::HttpFetch(server.BaseUrl() + "/cached");
    platform::HttpFetch(server.BaseUrl() + "/cached");
    EXPECT_EQ(server.RequestCount(), 2u);
}

TEST_F(HttpFetchTest, WhatArrivedWhenReadingBreaksOff) {
    server.Route("/cut", [](const Request&, Connection& c) {
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nfirst part");
        c.SleepMs(300);  // the client has read the part and waits for more: now the reset
        c.Reset();
    });
    // The ten bytes received before the reset are returned rather than dropped.
    EXPECT_EQ(platform::HttpFetch(server.BaseUrl() + "/cut"), "first part");
    // Here the server just closes after 10 of the 100 announced bytes, with no reset.
    server.Route("/short", [](const Request&, Connection& c) {
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nfirst part");
    });
    EXPECT_EQ(platform::HttpFetch(server.BaseUrl() + "/short"), "first part");
}

TEST_F(HttpFetchTest, EmptyOnFailureBeforeTheBody) {
    // The reset comes before any status line, so there is no body to return.
    server.Route("/reset", [](const Request&, Connection& c) { c.Reset(); });
    EXPECT_EQ(platform::HttpFetch(server.BaseUrl() + "/reset"), "");
    const std::string base = server.BaseUrl();
    // Once the server is stopped, the saved base address refuses connections.
    server.Stop();
    EXPECT_EQ(platform::HttpFetch(base + "/p"), "");  // nothing listens there any more
}

// A route of the caller's: through the proxy it names (the request line then carries the
// whole address, and the proxy's login is given when the proxy asks for it), or direct
// whatever the system would have chosen.
TEST_F(HttpFetchTest, TakesTheRouteTheCallerChose) {
    // A second server plays the proxy: it answers 407 with a Basic challenge until a request
    // carries Proxy-Authorization.
    HttpTestServer proxy;
    proxy.SetDefault([](const Request& r, Connection& c) {
        if (!r.Header("Proxy-Authorization")) {
            c.Send("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"p\"\r\n"
                   "Content-Length: 0\r\n\r\n");
            return;
        }
        c.Send(testsupport::MakeReply(200, "through the proxy"));
    });
    // The .invalid top-level domain never resolves, so a 200 can only come through the proxy.
    const std::string address = "http://qzln.invalid:81/play/1.html?x=1";
    // The login is percent-encoded in the route: %65 is 'e' and %40 is '@', so the proxy must
    // receive it decoded.
    const std::string route = "http://us%65r:pa%40ss@" + proxy.HostPort();
    platform::FetchResult got = platform::HttpGet(address, nullptr, &route);
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body, "through the proxy");
    const std::vector<Request> seen = proxy.Requests();
    ASSERT_FALSE(seen.empty());
    // Through a proxy the request line carries the whole address, not only the path.
    EXPECT_EQ(seen.back().target, address);
    EXPECT_EQ(seen.back().Header("Proxy-Authorization"), "Basic dXNlcjpwYUBzcw==");  // user:pa@ss

    // Direct, also when the environment names a proxy (libcurl and WinINet both read it).
    SetVariable("http_proxy", "http://" + proxy.HostPort());
    server.Route("/direct", Respond(200, "direct"));
    // An empty route means direct, even though http_proxy now names the proxy.
    const std::string direct;
    EXPECT_EQ(platform::HttpGet(server.BaseUrl() + "/direct", nullptr, &direct).body, "direct");
    // Cleared at once, so later fetches do not pick up the proxy from the environment.
    SetVariable("http_proxy", "");
    // The proxy's count has not grown since the first part, so the direct fetch bypassed it.
    EXPECT_EQ(proxy.RequestCount(), seen.size());
}

}  // namespace
