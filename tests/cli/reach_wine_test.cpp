// The Windows qzln-get under Wine on the reachability test network (tests/support/testnet.sh,
// with a Wine session of its own inside it, started by ctest): dual.qzln.test gives ::1 first
// and 127.0.0.1 second, TCP over IPv6 goes nowhere, and a name missing from the hosts file
// does not exist. Times are the program's own ("seconds"), not Wine's start.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/http_test_server.h"
#include "wine_program.h"

namespace {

namespace fs = std::filesystem;
using winetest::Widen;

// A number field of a one-line JSON object; -1 when absent.
double NumberField(const std::string& object, const std::string& key) {
    size_t at = object.find("\"" + key + "\":");
    return at == std::string::npos ? -1 : std::atof(object.c_str() + at + key.size() + 3);
}

class ReachWine : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("QZLN_TESTNET") || winetest::ProgramPath().empty())
            GTEST_SKIP() << "runs on the test network only (ctest starts it)";
        const std::wstring run = std::to_wstring(GetCurrentProcessId());
        folder_ = L"C:\\users\\Public\\qzln-get reach " + run;
        scratch_ = L"C:\\users\\Public\\qzln-get reach scratch " + run;
        fs::create_directories(scratch_);
    }
    void TearDown() override {
        server_.Stop();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        fs::remove_all(scratch_, ignored);
    }
    winetest::Output Get(const std::string& address) {
        return winetest::RunProgram(L"--json -d \"" + folder_.wstring() + L"\" " + Widen(address), scratch_);
    }

    testsupport::HttpTestServer server_;
    fs::path folder_, scratch_;
};

TEST_F(ReachWine, BlackHoledIpv6AndANameThatDoesNotExist) {
    auto content = testsupport::MakeContent(2 << 20, 31);
    server_.Route("/mp3/t.mp3", testsupport::ServeFile(content));
    const std::string port = std::to_string(server_.Port());

    winetest::Output o = Get("http://dual.qzln.test:" + port + "/mp3/t.mp3");
    EXPECT_EQ(o.exitCode, 0u) << o.out << o.err;
    EXPECT_NE(o.out.find("\"outcome\":\"complete\""), std::string::npos) << o.out;
    // Without a retry, and well before the 5 s that a connect time-out alone would take.
    EXPECT_NE(o.out.find("\"retries\":0"), std::string::npos) << o.out;
    EXPECT_LT(NumberField(o.out, "seconds"), 4.0) << o.out;
    EXPECT_TRUE(winetest::ReadFile(folder_ / L"t.mp3") == *content);

    o = Get("http://nosuch.qzln.test:" + port + "/mp3/n.mp3");
    EXPECT_EQ(o.exitCode, 1u) << o.out << o.err;
    EXPECT_NE(o.out.find("\"reason\":\"host not found: nosuch.qzln.test\""), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("\"retries\":0"), std::string::npos) << o.out;
    EXPECT_LT(NumberField(o.out, "seconds"), 4.0) << o.out;
}

}  // namespace
