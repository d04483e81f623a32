// The engine and the page fetch over TLS under Wine, through Schannel and WinINet, against
// the local https site that ctest starts (tests/support/tls-site.sh). The test CA is put
// into the ROOT store of the test prefix for the tests that need it, and taken
// out again.
#include <windows.h>

#include <wincrypt.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine_fixture.h"
#include "platform/http_fetch.h"
#include "platform/tls_stream.h"
#include "support/trusted_test_ca.h"
#include "support/wine_env.h"

namespace enginetest {
namespace {

using engine::Download;

std::filesystem::path CertFile(const std::string& name) {
    return testsupport::EnvPath(L"QZLN_TEST_CERTS") / name;
}

class SchannelTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        site_ = testsupport::EnvPath(L"QZLN_TLS_SITE");
        std::ifstream ports(site_ / "ports");
        ASSERT_TRUE(ports >> good_ >> bad_ >> plain_) << "no local https site (ctest starts it)";
        big_ = ReadFile(site_ / "files" / "big.bin");
        ASSERT_EQ(big_.size(), 3000017u);
    }
    void TearDown() override {
        platform::TrustExtraCaFile("");
        EngineTest::TearDown();
    }
    std::string Url(const std::string& scheme, const std::string& host, int port, const std::string& path) {
        return scheme + "://" + host + ":" + std::to_string(port) + path;
    }
    void ExpectFailedWithoutFile(const std::string& name) {
        EXPECT_EQ(log_.Codes(), (std::vector<int>{ui::kEventWorkerStarted, ui::kEventConnectionFailed,
                                                  ui::kEventTaskEnded}));
        EXPECT_FALSE(std::filesystem::exists(dir_ / name));
    }

    std::filesystem::path site_;
    int good_ = 0, bad_ = 0, plain_ = 0;
    std::string big_;
};

TEST_F(SchannelTest, TestCaUnknownToTheStoreFailsUnlessTrustedAsExtraCaFile) {
    // Under Wine a copy of the test CA can outlive the window tests that trusted it in the
    // prefix's ROOT store (one a run, seen in the registry). Trusting it and letting go again
    // takes any such copy out, so that the store really does not know it here.
    { testsupport::TrustedTestCa forget(CertFile("ca.pem")); }
    log_.Reset();
    {
        Download d;
        RunTask(d, ToolParam(Url("https", "127.0.0.1", good_, "/big.bin"), Path("a.bin")));
    }
    ExpectFailedWithoutFile("a.bin");

    ASSERT_TRUE(platform::TrustExtraCaFile(testsupport::Utf8Path(CertFile("ca.pem"))));
    log_.Reset();
    {
        Download d;
        RunTask(d, ToolParam(Url("https", "localhost", good_, "/big.bin"), Path("b.bin")));
    }
    EXPECT_TRUE(SameBytes(ReadFile(dir_ / "b.bin"), big_));
    // Still not a certificate of another CA.
    log_.Reset();
    {
        Download d;
        RunTask(d, ToolParam(Url("https", "127.0.0.1", bad_, "/big.bin"), Path("c.bin")));
    }
    ExpectFailedWithoutFile("c.bin");
}

TEST_F(SchannelTest, DownloadsOverHttpsWithTheStoreTrustingTheTestCa) {
    testsupport::TrustedTestCa ca(CertFile("ca.pem"));
    ASSERT_TRUE(ca.ok());
    struct Case {
        const char* name;
        std::string address;
    };
    const Case cases[] = {
        {"by address", Url("https", "127.0.0.1", good_, "/big.bin")},
        {"by name", Url("https", "localhost", good_, "/big.bin#t=1")},
        {"http to https", Url("http", "127.0.0.1", plain_, "/to-https/big.bin")},
        {"https to http", Url("https", "127.0.0.1", good_, "/to-http/big.bin")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log_.Reset();
        std::string name = std::string("big-") + std::to_string(&c - cases) + ".bin";
        Download d;
        RunTask(d, ToolParam(c.address, Path(name)));
        EXPECT_TRUE(SameBytes(ReadFile(dir_ / name), big_));
        EXPECT_EQ(log_.Count(ui::kEventConnectionFailed), 0);
    }
    // The page fetch (WinINet) trusts the same store. (Wine's WinINet does not match an
    // address against the certificate's IP addresses, so by name.)
    EXPECT_EQ(platform::HttpFetch(Url("https", "localhost", good_, "/page.html")),
              ReadFile(site_ / "files" / "page.html"));
}

TEST_F(SchannelTest, UntrustedCertificatesFailAndWriteNothing) {
    testsupport::TrustedTestCa ca(CertFile("ca.pem"));
    ASSERT_TRUE(ca.ok());
    Download d;
    RunTask(d, ToolParam(Url("https", "127.0.0.1", bad_, "/big.bin"), Path("bad.bin")));
    ExpectFailedWithoutFile("bad.bin");
    EXPECT_EQ(platform::HttpFetch(Url("https", "localhost", bad_, "/page.html")), "");
}

}  // namespace
}  // namespace enginetest
