// The engine's page fetch (for routes the system's client cannot take) against the local
// test server, directly: the same request as the page fetch's, redirects, the body of any
// status read to the end.
#include "engine/page_fetch.h"

#include <gtest/gtest.h>

#include "support/http_test_server.h"

namespace {

using testsupport::Connection;
using testsupport::HttpTestServer;
using testsupport::Request;
using testsupport::Respond;

TEST(PageFetch, SendsThePageFetchsRequestAndFollowsRedirects) {
    HttpTestServer server;
    server.Route("/old%20page", Respond(302, "", {"Location: /play/1.html?x=1"}));
    // No length: the body ends with the connection.
    server.Route("/play/1.html?x=1", [](const Request&, Connection& c) {
        c.Send("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<script>page</script>");
    });
    const engine::PageAnswer a = engine::FetchPage(server.BaseUrl() + "/old page#top", nullptr, nullptr);
    EXPECT_EQ(a.failure, engine::Failure::kNone);
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, "<script>page</script>");
    const std::vector<Request> seen = server.Requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].raw, "GET /old%20page HTTP/1.0\r\nHost: " + server.HostPort() +
                               "\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\n"
                               "Accept: */*\r\n\r\n");
    EXPECT_EQ(seen[1].target, "/play/1.html?x=1");
}

TEST(PageFetch, BodyOfAnyStatusAndFailuresBeforeIt) {
    HttpTestServer server;
    server.Route("/missing", Respond(404, "not here"));
    server.Route("/reset", [](const Request&, Connection& c) { c.Reset(); });
    engine::PageAnswer a = engine::FetchPage(server.BaseUrl() + "/missing", nullptr, nullptr);
    EXPECT_EQ(a.status, 404);
    EXPECT_EQ(a.body, "not here");
    EXPECT_EQ(a.failure, engine::Failure::kNone);
    a = engine::FetchPage(server.BaseUrl() + "/reset", nullptr, nullptr);
    EXPECT_EQ(a.status, 0);
    EXPECT_NE(a.failure, engine::Failure::kNone);
    EXPECT_EQ(engine::FetchPage("ftp://127.0.0.1/x", nullptr, nullptr).status, 0);
    const std::string base = server.BaseUrl();
    server.Stop();
    EXPECT_EQ(engine::FetchPage(base + "/p", nullptr, nullptr).failure, engine::Failure::kConnect);
}

}  // namespace
