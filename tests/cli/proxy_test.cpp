// The real qzln-get through real proxies (tinyproxy for HTTP and CONNECT, microsocks for
// SOCKS5) on a test network of its own (tests/support/testnet.sh, started by ctest). The
// proxies run as `nobody`, and an nft rule turns away every other user's connections to the
// test servers, so a page or a file that arrives came through the proxy.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "run_program.h"
#include "support/http_test_server.h"
#include "support/tls_test_server.h"

namespace fs = std::filesystem;
using clitest::Finished;
using clitest::JsonField;
using clitest::ReadFile;
using testsupport::HttpTestServer;

namespace {

constexpr int kTinyproxyPort = 3128;  // the namespace is the test's own: fixed ports are free
constexpr int kSocksPort = 1080;
const std::string kPage = "/play/t.html";
const std::string kTrack = "proxied-track";

double SecondsOf(const std::function<void()>& f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool Listening(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < 250; ++i) {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        bool up = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(s);
        if (up)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

class ProxyRoute : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("QZLN_TESTNET"))
            GTEST_SKIP() << "runs on the test network only (ctest starts it)";
        if (std::system("command -v tinyproxy microsocks >/dev/null") != 0)
            GTEST_SKIP() << "tinyproxy and microsocks come with scripts/install-deps.sh";
        // The proxies run as nobody: their files sit where every user can read.
        char tmpl[] = "/tmp/qzln-proxy-XXXXXX";
        root_ = mkdtemp(tmpl);
        fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
        dir_ = root_ / "music";
        scratch_ = (root_ / "scratch").string();
        fs::create_directories(scratch_);
        plainFile_ = testsupport::MakeContent(300000, 21);
        tlsFile_ = testsupport::MakeContent(250000, 22);
        plain_.Route(kPage, testsupport::Respond(200, "<html><script>var u=s_str+\"" + kTrack + ".m4a\"}];</script>"));
        plain_.Route("/mp3/" + kTrack + ".mp3", testsupport::ServeFile(plainFile_));
        tls_ = std::make_unique<HttpTestServer>(
            0, testsupport::TlsStreams(testsupport::TestCertFile("good.pem"), testsupport::TestCertFile("leaf.key")));
        tls_->Route("/files/secure.mp3", testsupport::ServeFile(tlsFile_));
        const std::string rule = "nft add rule inet testnet output tcp dport '{ " + std::to_string(plain_.Port()) +
                                 ", " + std::to_string(tls_->Port()) + " }' meta skuid != nobody reject with tcp reset";
        ASSERT_EQ(std::system(rule.c_str()), 0) << rule;
    }
    void TearDown() override {
        for (pid_t pid : children_) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        plain_.Stop();
        if (tls_)
            tls_->Stop();
        if (!root_.empty())
            fs::remove_all(root_);
    }

    // Starts a program with its output into `log`; kept until the test ends.
    void Spawn(std::vector<std::string> argv, const fs::path& log) {
        pid_t pid = fork();
        if (pid == 0) {
            FILE* out = std::fopen(log.c_str(), "w");
            dup2(fileno(out), 1);
            dup2(fileno(out), 2);
            std::vector<char*> args;
            for (std::string& a : argv)
                args.push_back(a.data());
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
        children_.push_back(pid);
    }
    // `more`: further lines of its configuration.
    void StartTinyproxy(const std::string& more = "") {
        const fs::path conf = root_ / "tinyproxy.conf";
        std::ofstream(conf) << "User nobody\nGroup nogroup\nPort " << kTinyproxyPort
                            << "\nListen 127.0.0.1\nTimeout 60\nMaxClients 50\nAllow 127.0.0.1\nLogLevel Connect\n"
                            << more;
        Spawn({"tinyproxy", "-d", "-c", conf.string()}, root_ / "tinyproxy.log");
        ASSERT_TRUE(Listening(kTinyproxyPort));
    }
    void StartMicrosocks(const std::string& user = "", const std::string& password = "") {
        std::vector<std::string> argv = {
            "setpriv", "--reuid=nobody",          "--regid=nogroup", "--clear-groups", "microsocks", "-i", "127.0.0.1",
            "-p",      std::to_string(kSocksPort)};
        if (!user.empty())
            argv.insert(argv.end(), {"-u", user, "-P", password});
        Spawn(argv, root_ / "microsocks.log");
        ASSERT_TRUE(Listening(kSocksPort));
    }
    std::string TinyproxyLog() const { return ReadFile(root_ / "tinyproxy.log"); }
    size_t RequestsFor(const HttpTestServer& server, const std::string& target) const {
        size_t n = 0;
        for (const auto& r : server.Requests())
            n += r.target == target;
        return n;
    }
    Finished Run(std::vector<std::string> more) {
        std::vector<std::string> args{
            "-d",    dir_.string(), "--media-host", plain_.HostPort(), "--ca-file", testsupport::TestCertFile("ca.pem"),
            "--json"};
        args.insert(args.end(), more.begin(), more.end());
        return clitest::Run(args, scratch_);
    }
    std::string PageUrl() const { return plain_.BaseUrl() + kPage; }
    std::string SecureUrl() const { return tls_->BaseUrl() + "/files/secure.mp3"; }
    // Both files arrived whole.
    void ExpectBothFiles(const Finished& f) {
        EXPECT_EQ(f.exitCode, 0) << f.out << f.err;
        EXPECT_EQ(ReadFile(dir_ / (kTrack + ".mp3")), *plainFile_);
        EXPECT_EQ(ReadFile(dir_ / "secure.mp3"), *tlsFile_);
    }

    HttpTestServer plain_;
    std::unique_ptr<HttpTestServer> tls_;
    std::shared_ptr<const std::string> plainFile_, tlsFile_;
    std::vector<pid_t> children_;
    fs::path root_, dir_;
    std::string scratch_;
};

// The direct way is closed: without the proxy the page cannot be had.
TEST_F(ProxyRoute, DirectIsClosed) {
    Finished f = Run({"--proxy", "", PageUrl()});
    EXPECT_EQ(f.exitCode, 1);
    EXPECT_NE(JsonField(f.out, "reason").find("page could not be fetched"), std::string::npos) << f.out;
}

// The page and its audio by the proxy's absolute requests, the https file through CONNECT.
TEST_F(ProxyRoute, HttpProxyPageAudioAndTunnel) {
    StartTinyproxy();
    Finished f = Run({"--proxy", "http://127.0.0.1:" + std::to_string(kTinyproxyPort), PageUrl(), SecureUrl()});
    ExpectBothFiles(f);
    const std::string log = TinyproxyLog();
    EXPECT_NE(log.find("GET " + PageUrl()), std::string::npos) << log;
    EXPECT_NE(log.find("GET " + plain_.BaseUrl() + "/mp3/" + kTrack + ".mp3"), std::string::npos) << log;
    EXPECT_NE(log.find("CONNECT " + tls_->HostPort()), std::string::npos) << log;
}

// SOCKS5 with a password from the environment: socks5h for the page and its audio,
// socks5 (resolved here) for the https file through --proxy... both on one microsocks.
TEST_F(ProxyRoute, Socks5WithPassword) {
    StartMicrosocks("qzln", "pa:ss@word");
    const std::string userinfo = "qzln:pa%3Ass%40word@127.0.0.1:" + std::to_string(kSocksPort);
    setenv("all_proxy", ("socks5h://" + userinfo).c_str(), 1);
    Finished viaEnvironment = Run({PageUrl()});
    unsetenv("all_proxy");
    EXPECT_EQ(viaEnvironment.exitCode, 0) << viaEnvironment.out << viaEnvironment.err;
    EXPECT_EQ(RequestsFor(plain_, kPage), 1u);
    EXPECT_GE(RequestsFor(plain_, "/mp3/" + kTrack + ".mp3"), 1u);
    Finished viaOption = Run({"--proxy", "socks5://" + userinfo, SecureUrl()});
    EXPECT_EQ(viaOption.exitCode, 0) << viaOption.out << viaOption.err;
    EXPECT_EQ(ReadFile(dir_ / "secure.mp3"), *tlsFile_);
}

// A wrong or missing password is a failure at once, naming the proxy and never the password; the
// engine does not try again.
TEST_F(ProxyRoute, WrongPasswordFailsAtOnce) {
    StartTinyproxy("BasicAuth qzln right\n");
    StartMicrosocks("qzln", "right");
    const std::string secret = "Wr0ngSecret";
    const std::string http = "http://qzln:" + secret + "@127.0.0.1:" + std::to_string(kTinyproxyPort);
    const std::string socks = "socks5://qzln:" + secret + "@127.0.0.1:" + std::to_string(kSocksPort);
    const std::string plainAudio = plain_.BaseUrl() + "/mp3/" + kTrack + ".mp3";
    struct Case {
        std::string proxy, address, reason;
    };
    const Case cases[] = {
        // tinyproxy answers wrong credentials with 401.
        {http, plainAudio,
         "audio download failed: the proxy http://127.0.0.1:3128 refused the user name and password (HTTP 401)"},
        {http, SecureUrl(),
         "audio download failed: the proxy http://127.0.0.1:3128 refused the user name and password (HTTP 401)"},
        {"http://127.0.0.1:3128", plainAudio,
         "audio download failed: the proxy http://127.0.0.1:3128 wants a user name and password (HTTP 407)"},
        {"socks5h://127.0.0.1:1080", plainAudio,
         "audio download failed: the proxy socks5h://127.0.0.1:1080 wants a user name and password"},
        {socks, SecureUrl(),
         "audio download failed: the proxy socks5://127.0.0.1:1080 refused the user name and password"},
        {http, PageUrl(),
         "page could not be fetched through the proxy http://127.0.0.1:3128: the proxy refused the "
         "user name and password (HTTP 401)"},
        {http, tls_->BaseUrl() + kPage,
         "page could not be fetched through the proxy http://127.0.0.1:3128: the proxy refused the "
         "user name and password (HTTP 401)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address + " through " + c.proxy.substr(0, 5));
        Finished f;
        // A retry would wait 5 s first.
        EXPECT_LT(SecondsOf([&] { f = Run({"--proxy", c.proxy, c.address}); }), 4.0);
        EXPECT_EQ(f.exitCode, 1);
        EXPECT_EQ(JsonField(f.out, "reason"), c.reason) << f.out;
        EXPECT_EQ((f.out + f.err).find(secret), std::string::npos) << f.out << f.err;
    }
    EXPECT_EQ(plain_.RequestCount(), 0u);
    EXPECT_EQ(tls_->RequestCount(), 0u);
}

// A proxy that will not tunnel to the port: refused at once, the proxy and its status named.
TEST_F(ProxyRoute, TunnelRefused) {
    StartTinyproxy("ConnectPort 443\n");
    Finished f;
    EXPECT_LT(SecondsOf([&] { f = Run({"--proxy", "127.0.0.1:3128", SecureUrl()}); }), 4.0);
    EXPECT_EQ(f.exitCode, 1);
    EXPECT_EQ(JsonField(f.out, "reason"),
              "audio download failed: the proxy http://127.0.0.1:3128 refused the connection (HTTP 403)")
        << f.out;
}

// The environment as curl reads it, no_proxy included: the page goes direct, where the
// way is closed.
TEST_F(ProxyRoute, NoProxyGoesDirect) {
    StartTinyproxy();
    setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(kTinyproxyPort)).c_str(), 1);
    setenv("no_proxy", "localhost,127.0.0.0/8", 1);
    Finished direct = Run({PageUrl()});
    unsetenv("no_proxy");
    Finished proxied = Run({PageUrl()});
    unsetenv("http_proxy");
    EXPECT_EQ(direct.exitCode, 1) << direct.out;
    EXPECT_EQ(proxied.exitCode, 0) << proxied.out << proxied.err;
}

}  // namespace
