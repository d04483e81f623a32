// The real qzln-get with user:password@ in an address: Basic authorization to that host,
// kept after a redirect on the same origin only, never as a proxy's credentials, and the
// password nowhere in what the program writes.
#include <gtest/gtest.h>

#include <filesystem>

#include "run_program.h"
#include "support/http_test_server.h"

namespace fs = std::filesystem;
using clitest::Finished;
using testsupport::HttpTestServer;

namespace {

constexpr char kPassword[] = "s3cr@t";
constexpr char kExpected[] = "Basic dXNlcjpzM2NyQHQ=";  // user:s3cr@t

class Credentials : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qzln-get-cred-XXXXXX";
        root_ = mkdtemp(tmpl);
        scratch_ = (root_ / "scratch").string();
        fs::create_directory(scratch_);
        content_ = testsupport::MakeContent(300000, 31);
    }
    void TearDown() override { fs::remove_all(root_); }
    // The file, to a request that carries the credentials; 401 to any other.
    testsupport::Handler Protected() {
        auto file = testsupport::ServeFile(content_);
        return [file](const testsupport::Request& r, testsupport::Connection& c) {
            if (r.Header("Authorization") == kExpected)
                file(r, c);
            else
                c.Send(testsupport::MakeReply(401, "", {"WWW-Authenticate: Basic realm=\"music\""}));
        };
    }
    std::string WithUser(const HttpTestServer& s, const std::string& path) const {
        return "http://user:" + std::string("s3cr%40t") + "@" + s.HostPort() + path;
    }
    Finished Get(std::vector<std::string> args) {
        std::vector<std::string> all{"--no-config", "--json", "-d", (root_ / "music").string()};
        all.insert(all.end(), args.begin(), args.end());
        return clitest::Run(all, scratch_);
    }
    static void ExpectNoPassword(const Finished& f) {
        EXPECT_EQ(f.out.find("s3cr"), std::string::npos) << f.out;
        EXPECT_EQ(f.err.find("s3cr"), std::string::npos) << f.err;
    }

    fs::path root_;
    std::string scratch_;
    std::shared_ptr<const std::string> content_;
};

TEST_F(Credentials, SentToTheirHostAndAlongASameOriginRedirect) {
    HttpTestServer server;
    server.Route("/a.mp3", Protected());
    server.Route("/same.mp3", testsupport::Respond(302, "", {"Location: /a.mp3"}));
    server.Route("/missing.mp3", testsupport::Respond(404, ""));
    Finished f = Get({WithUser(server, "/same.mp3"), WithUser(server, "/missing.mp3")});
    server.Stop();
    EXPECT_EQ(f.exitCode, 1) << f.err;
    EXPECT_EQ(clitest::ReadFile(root_ / "music" / "same.mp3"), *content_);
    for (const testsupport::Request& r : server.Requests())
        EXPECT_EQ(r.Header("Authorization"), kExpected) << r.raw;
    ExpectNoPassword(f);
    // Shown with *** in the JSON record, the failure line and the summary.
    const std::string shown = "http://user:***@" + server.HostPort() + "/missing.mp3";
    EXPECT_NE(f.out.find("\"address\":\"" + shown + "\""), std::string::npos) << f.out;
    EXPECT_NE(f.err.find("fail " + shown + ": audio download failed: HTTP 404"), std::string::npos) << f.err;
    EXPECT_NE(f.err.find("  " + shown + ": "), std::string::npos) << f.err;
}

TEST_F(Credentials, NotToAnotherHostAfterARedirect) {
    HttpTestServer other;
    other.Route("/b.mp3", testsupport::ServeFile(content_));
    HttpTestServer server;
    server.Route("/moved.mp3", testsupport::Respond(302, "", {"Location: " + other.BaseUrl() + "/b.mp3"}));
    Finished f = Get({WithUser(server, "/moved.mp3")});
    server.Stop();
    other.Stop();
    EXPECT_EQ(f.exitCode, 0) << f.err;
    EXPECT_EQ(clitest::ReadFile(root_ / "music" / "moved.mp3"), *content_);
    ASSERT_FALSE(server.Requests().empty());
    EXPECT_EQ(server.Requests().front().Header("Authorization"), kExpected);
    ASSERT_FALSE(other.Requests().empty());
    for (const testsupport::Request& r : other.Requests())
        EXPECT_FALSE(r.Header("Authorization")) << r.raw;
    ExpectNoPassword(f);
}

// A failure after some bytes keeps NAME.part and its resume record for the next run: the
// record, a file anyone may read, names the address without the password.
TEST_F(Credentials, NotInTheResumeRecordOnDisk) {
    HttpTestServer server;
    auto content = content_;
    server.Route("/cut.mp3", [content](const testsupport::Request&, testsupport::Connection& c) {
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(content->size()) + "\r\n\r\n" +
               content->substr(0, 1000));
        c.Cut();
    });
    Finished f = Get({"--retry", "0", WithUser(server, "/cut.mp3")});
    server.Stop();
    EXPECT_EQ(f.exitCode, 1) << f.err;
    const std::string record = clitest::ReadFile(root_ / "music" / "cut.mp3.part.resume");
    ASSERT_FALSE(record.empty()) << f.err;
    EXPECT_EQ(record.find("s3cr"), std::string::npos) << record;
    EXPECT_NE(record.find("user:***@"), std::string::npos) << record;
    ExpectNoPassword(f);
}

// Through an HTTP proxy the server's credentials travel as the server's Authorization,
// which the proxy relays, and never as the proxy's own.
TEST_F(Credentials, NeverAsTheProxysCredentials) {
    HttpTestServer server;  // only named: the proxy answers for it
    HttpTestServer proxy;
    proxy.Route("http://" + server.HostPort() + "/a.mp3", Protected());
    Finished f = Get({"--proxy", proxy.BaseUrl(), WithUser(server, "/a.mp3")});
    proxy.Stop();
    server.Stop();
    EXPECT_EQ(f.exitCode, 0) << f.err;
    EXPECT_EQ(clitest::ReadFile(root_ / "music" / "a.mp3"), *content_);
    ASSERT_FALSE(proxy.Requests().empty());
    for (const testsupport::Request& r : proxy.Requests()) {
        EXPECT_FALSE(r.Header("Proxy-Authorization")) << r.raw;
        EXPECT_EQ(r.raw.find("s3cr"), std::string::npos) << r.raw;
    }
    EXPECT_EQ(server.RequestCount(), 0u);
    ExpectNoPassword(f);
}

}  // namespace
