// HttpFetch (libcurl) over https against the local TLS test server: the same request as
// over http, and no body from a server whose certificate does not hold.
#include <gtest/gtest.h>

#include "platform/http_fetch.h"
#include "platform/tls_stream.h"
#include "support/tls_test_server.h"

namespace {

using testsupport::HttpTestServer;
using testsupport::Respond;
using testsupport::TestCertFile;
using testsupport::TlsStreams;

class HttpFetchTlsTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(platform::TrustExtraCaFile(TestCertFile("ca.pem"))); }
    void TearDown() override { platform::TrustExtraCaFile(""); }
};

TEST_F(HttpFetchTlsTest, FetchesOverHttpsWithTheSameRequest) {
    HttpTestServer server(0, TlsStreams(TestCertFile("good.pem"), TestCertFile("leaf.key")));
    server.Route("/play/1.html", Respond(200, "secure page"));
    EXPECT_EQ(platform::HttpFetch("https://localhost:" + std::to_string(server.Port()) + "/play/1.html#top"),
              "secure page");
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(server.Requests()[0].raw.substr(0, server.Requests()[0].raw.find("\r\n")), "GET /play/1.html HTTP/1.0");
}

TEST_F(HttpFetchTlsTest, CertificateFailuresGiveNothing) {
    for (const char* name : {"wronghost", "expired", "untrusted"}) {
        SCOPED_TRACE(name);
        HttpTestServer server(0, TlsStreams(TestCertFile(std::string(name) + ".pem"), TestCertFile("leaf.key")));
        server.Route("/p.html", Respond(200, "must not arrive"));
        EXPECT_EQ(platform::HttpFetch(server.BaseUrl() + "/p.html"), "");
        EXPECT_EQ(server.RequestCount(), 0u);
    }
    // Without the extra CA the test CA is unknown.
    ASSERT_TRUE(platform::TrustExtraCaFile(""));
    HttpTestServer server(0, TlsStreams(TestCertFile("good.pem"), TestCertFile("leaf.key")));
    server.Route("/p.html", Respond(200, "must not arrive"));
    EXPECT_EQ(platform::HttpFetch(server.BaseUrl() + "/p.html"), "");
}

}  // namespace
