// The engine over TLS against the local test server with certificates made at test time:
// the same requests inside the tunnel, redirects between http and https, certificate
// failures that end at once and write nothing, and a cut that resumes from the right byte.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "platform/tls_stream.h"
#include "support/tls_test_server.h"

namespace enginetest {
namespace {

using engine::Download;
using testsupport::Fault;
using testsupport::FileOptions;
using testsupport::HttpTestServer;
using testsupport::MakeContent;
using testsupport::Respond;
using testsupport::ServeFile;
using testsupport::TestCertFile;
using testsupport::TlsStreams;

testsupport::StreamFactory Certificate(const std::string& name) {
    return TlsStreams(TestCertFile(name + ".pem"), TestCertFile("leaf.key"));
}

class TlsTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The test CA, as a terminal program's --ca-file would add it.
        ASSERT_TRUE(platform::TrustExtraCaFile(TestCertFile("ca.pem")));
    }
    void TearDown() override {
        platform::TrustExtraCaFile("");
        EngineTest::TearDown();
    }
    void ExpectComplete(const std::string& name, const std::string& content) {
        EXPECT_TRUE(SameBytes(ReadFile(dir_ / name), content));
        EXPECT_EQ(log_.Count(ui::kEventLength), 1);
        EXPECT_EQ(log_.Count(ui::kEventConnectionFailed), 0);
        EXPECT_EQ(log_.Codes().back(), ui::kEventTaskEnded);
    }
};

TEST_F(TlsTest, DownloadsOverHttpsWithTheSameRequestBytes) {
    HttpTestServer secure(0, Certificate("good"));
    auto content = MakeContent(3 * 1024 * 1024 + 11, 7);
    // Paced, so that the block connections have their turn before the first one has it all.
    secure.Route("/mp3/s.mp3", ServeFile(content, {.bytesPerSecond = 6 * 1024 * 1024, .extraHeaders = {}}));
    // A name is checked against the DNS names (and sent as SNI), an address against the
    // IP addresses of the certificate.
    for (const char* host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        log_.Reset();
        secure.ClearRequests();
        std::string hostPort = std::string(host) + ":" + std::to_string(secure.Port());
        std::string name = std::string("s-") + host + ".mp3";
        Download d;
        RunTask(d, ToolParam("https://" + hostPort + "/mp3/s.mp3#t=30", Path(name)));
        ExpectComplete(name, *content);
        auto requests = secure.Requests();
        ASSERT_GE(requests.size(), 2u);  // five connections for 3 MB
        EXPECT_EQ(requests[0].raw, "GET /mp3/s.mp3 HTTP/1.1\r\nHost: " + hostPort +
                                       "\r\nAccept: */*\r\nReferer: https://" + hostPort +
                                       "/mp3\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\n"
                                       "Pragma: no-cache\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n");
        for (size_t i = 1; i < requests.size(); ++i)
            EXPECT_TRUE(requests[i].Header("Range").has_value());
    }
}

TEST_F(TlsTest, RedirectsBetweenHttpAndHttps) {
    HttpTestServer secure(0, Certificate("good"));
    auto content = MakeContent(600000, 9);
    // http -> https -> http, with fragments in the Locations that never reach the wire.
    server_.Route("/a.mp3", Respond(301, "", {"Location: " + secure.BaseUrl() + "/b.mp3#part"}));
    secure.Route("/b.mp3", Respond(302, "", {"Location: " + server_.BaseUrl() + "/c/d.mp3#x"}));
    server_.Route("/c/d.mp3", ServeFile(content));
    Download d;
    RunTask(d, ToolParam(server_.BaseUrl() + "/a.mp3", Path("d.mp3")));
    ExpectComplete("d.mp3", *content);
    std::vector<std::string> plainTargets;
    for (const auto& r : server_.Requests())
        plainTargets.push_back(r.target);
    ASSERT_EQ(secure.Requests().size(), 1u);  // block requests go straight to the last address
    EXPECT_EQ(secure.Requests()[0].target, "/b.mp3");
    EXPECT_EQ(secure.Requests()[0].Header("Referer"), secure.BaseUrl());  // from the address redirected to
    ASSERT_GE(plainTargets.size(), 2u);
    EXPECT_EQ(plainTargets[0], "/a.mp3");
    for (size_t i = 1; i < plainTargets.size(); ++i)
        EXPECT_EQ(plainTargets[i], "/c/d.mp3");
}

TEST_F(TlsTest, CertificateFailuresEndAtOnceAndWriteNothing) {
    struct Case {
        const char* name;
        const char* certificate;
        const char* host;
        bool trustTestCa;
    };
    const Case cases[] = {
        {"wrong host name", "wronghost", "127.0.0.1", true},
        {"wrong host name by name", "wronghost", "localhost", true},
        {"expired", "expired", "127.0.0.1", true},
        {"from a CA nobody trusts", "untrusted", "127.0.0.1", true},
        {"test CA not trusted", "good", "localhost", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log_.Reset();
        ASSERT_TRUE(platform::TrustExtraCaFile(c.trustTestCa ? TestCertFile("ca.pem") : ""));
        HttpTestServer secure(0, Certificate(c.certificate));
        secure.Route("/x.mp3", ServeFile(MakeContent(100000)));
        Download d;
        RunTask(d, ToolParam("https://" + std::string(c.host) + ":" + std::to_string(secure.Port()) + "/x.mp3",
                             Path("x.mp3")));
        EXPECT_EQ(log_.Codes(), (std::vector<int>{ui::kEventWorkerStarted, ui::kEventConnectionFailed,
                                                  ui::kEventTaskEnded}));
        EXPECT_EQ(secure.Accepted(), 1);       // not retried
        EXPECT_EQ(secure.RequestCount(), 0u);  // nothing sent to a peer not trusted
        EXPECT_FALSE(std::filesystem::exists(dir_ / "x.mp3"));
    }
}

TEST_F(TlsTest, RefusesAnythingButTls) {
    // A plain HTTP server behind an https address answers the ClientHello with a 400: the
    // handshake fails and is not tried again.
    HttpTestServer plain(0, [](testsupport::sock::Handle s) -> std::unique_ptr<testsupport::Stream> {
        char hello[512];
        testsupport::sock::Recv(s, hello, sizeof hello);
        const std::string answer = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        testsupport::sock::Send(s, answer.data(), answer.size());
        return nullptr;
    });
    Download d;
    RunTask(d, ToolParam("https://" + plain.HostPort() + "/x.mp3", Path("x.mp3")));
    EXPECT_EQ(log_.Count(ui::kEventConnectionFailed), 1);
    EXPECT_EQ(plain.Accepted(), 1);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "x.mp3"));
}

TEST_F(TlsTest, ACutWithoutCloseNotifyResumesFromTheByteReached) {
    struct Case {
        const char* name;
        size_t size;
        Fault fault;
        bool ranged;
    };
    const Case cases[] = {
        {"closed on the only connection", 15000, Fault::kCut, false},
        {"reset on the only connection", 15000, Fault::kReset, false},
        {"closed on a block connection", 500000, Fault::kCut, true},
    };
    HttpTestServer secure(0, Certificate("good"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log_.Reset();
        secure.ClearRequests();
        auto content = MakeContent(c.size, static_cast<uint32_t>(c.size + c.ranged));
        FileOptions o;
        o.fault = c.fault;
        o.faultCount = 1;
        o.faultRanged = c.ranged;
        o.faultAfter = 5000;
        o.bytesPerSecond = 200000;  // so that no idle connection takes the broken block over first
        std::string name = "/cut" + std::to_string(&c - cases) + ".mp3";
        secure.Route(name, ServeFile(content, o));
        Download d;
        RunTask(d, ToolParam(secure.BaseUrl() + name, Path(name.substr(1))));
        ExpectComplete(name.substr(1), *content);
        // The retry asks for the rest, from the byte where the cut answer stopped.
        std::vector<std::string> ranges;
        for (const auto& r : secure.Requests())
            ranges.push_back(r.Header("Range").value_or(""));
        if (!c.ranged) {
            EXPECT_EQ(ranges, (std::vector<std::string>{"", "bytes=5000-"}));
        } else {
            std::vector<int64_t> froms;
            for (const auto& r : ranges)
                if (!r.empty())
                    froms.push_back(std::stoll(r.substr(6)));
            // Some block request was cut 5000 bytes after its start and asked again from there.
            bool resumed = false;
            for (int64_t a : froms)
                for (int64_t b : froms)
                    resumed |= b == a + 5000;
            EXPECT_TRUE(resumed);
        }
    }
}

}  // namespace
}  // namespace enginetest
