// The one HTTP exchange against the local test server: which redirects it follows and how
// many, a proxy's answer about its credentials told from the server's, and a kept
// connection asked again on a new one when its answer is a redirect.
#include "engine/exchange.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/proxy_address.h"
#include "support/http_test_server.h"

namespace {

using engine::Exchange;
using engine::Exchanged;
using engine::Failure;
using testsupport::HttpTestServer;
using testsupport::Respond;

constexpr size_t kBuffer = 4096;

bool PlainGet(const engine::Url& url, bool absoluteForm, engine::OutgoingRequest* out) {
    out->bytes = "GET " + (absoluteForm ? url.text : url.path) + " HTTP/1.1\r\nHost: " + url.hostPort + "\r\n\r\n";
    return true;
}

class ExchangeTest : public ::testing::Test {
  protected:
    Exchanged Ask(const std::string& path,
                  engine::RedirectRule rule,
                  std::unique_ptr<platform::NetStream> kept = nullptr,
                  const engine::ProxyAddress* proxy = nullptr,
                  const engine::RequestBuilder& build = PlainGet,
                  std::string address = std::string()) {
        engine::ExchangeSetup setup;
        setup.proxy = proxy;
        setup.timeouts = timeouts_;
        setup.redirects = std::move(rule);
        setup.stop = &stop_;
        setup.buffer = buffer_.get();
        setup.readSize = kBuffer;
        setup.onRedirect = [this](const engine::Url& target) { followed_.push_back(target.path); };
        engine::Url url;
        EXPECT_TRUE(engine::ParseUrl(address.empty() ? server_.BaseUrl() + path : address, &url));
        return Exchange(setup, url, std::move(kept), build);
    }

    // Before the server, so it outlives the server's threads, whose handlers may wake it.
    platform::Waker stop_;
    HttpTestServer server_;
    engine::RouteTimeouts timeouts_{5000, 5000, 5000};
    std::unique_ptr<char[]> buffer_{new char[kBuffer]};
    std::vector<std::string> followed_;
};

TEST_F(ExchangeTest, FollowsOnlyTheRulesStatusesUpToItsHops) {
    server_.Route("/see-other", Respond(303, "", {"Location: /end"}));
    server_.Route("/moved", Respond(301, "", {"Location: /end"}));
    server_.Route("/bare", Respond(302, "gone"));
    server_.Route("/ftp", Respond(302, "", {"Location: ftp://127.0.0.1/x"}));
    for (int i = 0; i < 3; ++i)
        server_.Route("/hop" + std::to_string(i), Respond(302, "", {"Location: /hop" + std::to_string(i + 1)}));
    server_.Route("/hop3", Respond(200, "landed"));
    server_.Route("/end", Respond(200, "end"));
    const engine::RedirectRule block{{301, 302}, 2, false};
    const engine::RedirectRule page{{301, 302, 303, 307, 308}, 3, true};
    struct Case {
        const char* name;
        const char* path;
        engine::RedirectRule rule;
        Failure failure;
        int status;  // of the answer handed back
        std::vector<std::string> followed;
    } cases[] = {
        {"303 is not a block's redirect", "/see-other", block, Failure::kNone, 303, {}},
        {"303 is a page's", "/see-other", page, Failure::kNone, 200, {"/end"}},
        {"301 for both", "/moved", block, Failure::kNone, 200, {"/end"}},
        {"one hop over the limit", "/hop0", block, Failure::kTooManyRedirects, 302, {"/hop1", "/hop2"}},
        {"exactly the limit", "/hop0", page, Failure::kNone, 200, {"/hop1", "/hop2", "/hop3"}},
        {"no Location fails a block", "/bare", block, Failure::kBadLocation, 302, {}},
        {"no Location is a page's answer", "/bare", page, Failure::kNone, 302, {}},
        {"a target of another scheme", "/ftp", block, Failure::kUnsupportedScheme, 302, {"/x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        followed_.clear();
        Exchanged x = Ask(c.path, c.rule);
        EXPECT_EQ(x.failure, c.failure);
        EXPECT_EQ(x.status(), c.status);
        EXPECT_EQ(followed_, c.followed);
        EXPECT_EQ(x.stream != nullptr, c.failure == Failure::kNone);
    }
}

// The test server stands in for an HTTP proxy: an http address then goes to it in absolute form.
// A stop wakes the wait for the answer at once: with a minute's time-out, the exchange can
// only have ended because of it.
TEST_F(ExchangeTest, AStopEndsTheWaitForTheAnswer) {
    timeouts_ = {60000, 60000, 60000};
    server_.Route("/silent", [this](const testsupport::Request&, testsupport::Connection& c) {
        c.SleepMs(100);  // the client is most likely in its wait by now; if not, it sees the flag
        stop_.Wake();
        c.SleepMs(60000);
    });
    EXPECT_EQ(Ask("/silent", engine::RedirectRule{}).failure, Failure::kStopped);
}

TEST_F(ExchangeTest, TellsTheProxysCredentialAnswerFromTheServers) {
    const std::string address = "http://origin.test/track.mp3";
    engine::ProxyAddress withUser, anonymous;
    ASSERT_TRUE(engine::ParseProxyAddress("http://u:p@" + server_.HostPort(), &withUser));
    ASSERT_TRUE(engine::ParseProxyAddress("http://" + server_.HostPort(), &anonymous));
    auto withCredentials = [](const engine::Url& url, bool absoluteForm, engine::OutgoingRequest* out) {
        PlainGet(url, absoluteForm, out);
        out->proxyCredentials = absoluteForm;
        return true;
    };
    struct Case {
        const char* name;
        int status;
        const engine::ProxyAddress* proxy;
        bool credentialsSent;
        Failure failure;
    } cases[] = {
        {"407", 407, &anonymous, false, Failure::kProxyAuth},
        {"401 to credentials", 401, &withUser, true, Failure::kProxyAuth},
        {"401 without credentials is the server's", 401, &anonymous, false, Failure::kNone},
        {"403 is the server's", 403, &withUser, true, Failure::kNone},
        {"407 directly is the server's", 407, nullptr, false, Failure::kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_.SetDefault(Respond(c.status, "no"));
        Exchanged x =
            Ask("/track.mp3", {{301, 302}, 20, false}, nullptr, c.proxy,
                c.credentialsSent ? engine::RequestBuilder(withCredentials) : engine::RequestBuilder(PlainGet),
                c.proxy ? address : std::string());
        EXPECT_EQ(x.failure, c.failure);
        EXPECT_EQ(x.status(), c.status);
        if (c.proxy) {
            EXPECT_EQ(server_.Requests().back().target, address);
        }
    }
}

// A redirect on a kept connection is asked again on a new one, which follows it.
TEST_F(ExchangeTest, KeptConnectionFirstThenANewOneForARedirect) {
    server_.Route("/file", [](const testsupport::Request&, testsupport::Connection& c) {
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
        c.KeepOpen();
    });
    server_.Route("/moving", [](const testsupport::Request&, testsupport::Connection& c) {
        c.Send("HTTP/1.1 302 Found\r\nLocation: /file\r\nContent-Length: 0\r\n\r\n");
        c.KeepOpen();
    });
    const engine::RedirectRule rule{{301, 302}, 20, false};
    Exchanged first = Ask("/file", rule);
    ASSERT_EQ(first.failure, Failure::kNone);
    Exchanged again = Ask("/file", rule, std::move(first.stream));
    ASSERT_EQ(again.failure, Failure::kNone);
    Exchanged moved = Ask("/moving", rule, std::move(again.stream));
    EXPECT_EQ(moved.failure, Failure::kNone);
    EXPECT_EQ(moved.status(), 200);
    std::vector<std::pair<std::string, int>> seen;
    for (const auto& r : server_.Requests())
        seen.emplace_back(r.target, r.connectionIndex);
    const std::vector<std::pair<std::string, int>> expected = {
        {"/file", 0}, {"/file", 0}, {"/moving", 0}, {"/moving", 1}, {"/file", 2}};
    EXPECT_EQ(seen, expected);
}

}  // namespace
