// What reaches the user's terminal from outside: a list line of stray bytes, a page whose
// track identifier holds an escape sequence, an address with one. Escaped in the lines, the
// summary and the JSON, on a terminal and off it; and never a file named with them. Also the
// addresses refused before anything is announced.
#include <gtest/gtest.h>

#include <filesystem>

#include "run_program.h"
#include "support/http_test_server.h"

namespace fs = std::filesystem;
using clitest::Finished;
using testsupport::HttpTestServer;

namespace {

constexpr char kStrayLine[] = "\xff\xfe\x01garbage\x1b[31mred";
constexpr char kStrayShown[] = "\\xFF\\xFE\\x01garbage\\x1B[31mred";

// What must never come through raw: the list's, the page's and the address's own controls.
void ExpectNothingRaw(const std::string& text) {
    for (const char* raw : {"\x1b[31m", "\x1b[35m", "\x07", "\x01", "\xff", "\xfe"})
        EXPECT_EQ(text.find(raw), std::string::npos) << testing::PrintToString(raw) << " in " << text;
}

class Terminal : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qzln-get-terminal-XXXXXX";
        root_ = mkdtemp(tmpl);
        dir_ = root_ / "music";
        scratch_ = (root_ / "scratch").string();
        fs::create_directory(scratch_);
        content_ = testsupport::MakeContent(300000, 51);
        server_.Route("/play/esc.html",
                      testsupport::Respond(200, "<script>var u=s_str+\"\x1b[35mabc\x07.m4a\"}];</script>"));
        testsupport::FileOptions paced;
        paced.bytesPerSecond = 600000;  // long enough for a live line or two
        // The query's escape goes out as %1B; the name comes from the path alone.
        server_.Route("/ok.mp3?x=%1B[31m", testsupport::ServeFile(content_, paced));
    }
    void TearDown() override {
        server_.Stop();
        fs::remove_all(root_);
    }
    std::string Url(const std::string& path) const { return server_.BaseUrl() + path; }
    std::string List() const {
        return std::string(kStrayLine) + "\n" + Url("/play/esc.html") + "\n" + Url("/files/a\x1b[31m.mp3") + "\n" +
               Url("/ok.mp3?x=\x1b[31m") + "\n";
    }
    // Only the clean file was written, and nothing was asked for the two that were refused.
    void ExpectOnlyTheCleanFile() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"ok.mp3"});
        EXPECT_EQ(clitest::ReadFile(dir_ / "ok.mp3"), *content_);
        for (const auto& r : server_.Requests())
            EXPECT_TRUE(r.target == "/play/esc.html" || r.target == "/ok.mp3?x=%1B[31m") << r.target;
    }

    HttpTestServer server_;
    fs::path root_, dir_;
    std::string scratch_;
    std::shared_ptr<const std::string> content_;
};

TEST_F(Terminal, OutsideTextEscapedInLinesSummaryAndJson) {
    Finished f = clitest::Run({"-j", "16", "--json", "-d", dir_.string(), "-i", "-"}, scratch_, List());
    EXPECT_EQ(f.exitCode, 1) << f.err;
    ExpectOnlyTheCleanFile();
    // Standard error: one line per thing said, no control byte but the line ends.
    for (char c : f.err)
        EXPECT_TRUE(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)) << f.err;
    const std::string esc = Url("/files/a\\x1B[31m.mp3");
    const struct {
        const char* what;
        std::string line;
    } lines[] = {
        {"stray line failed", "fail " + std::string(kStrayShown) + ": page could not be fetched: "},
        {"its summary line", "\n  " + std::string(kStrayShown) + ": page could not be fetched: "},
        {"page refused", "fail " + Url("/play/esc.html") + ": the page's track identifier holds control characters\n"},
        {"summary of the page", "\n  " + Url("/play/esc.html") + ": the page's track identifier holds control"},
        {"name refused", "fail " + esc + ": the file name in the audio address holds control characters\n"},
        {"start line", "get  " + (dir_ / "ok.mp3").string() + "  <- " + Url("/ok.mp3?x=\\x1B[31m") + "\n"},
        {"summary", "Summary: 1 complete, 0 skipped, 3 failed;"},
    };
    for (const auto& l : lines) {
        SCOPED_TRACE(l.what);
        EXPECT_NE(f.err.find(l.line), std::string::npos) << f.err;
    }
    EXPECT_EQ(f.err.find("get  " + (dir_ / "a").string()), std::string::npos) << f.err;

    // The JSON objects: their own escapes, and U+FFFD for the bytes that are not UTF-8.
    for (char c : f.out)
        EXPECT_TRUE(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)) << f.out;
    EXPECT_NE(f.out.find("\"address\":\"\xEF\xBF\xBD\xEF\xBF\xBD\\u0001garbage\\u001b[31mred\""), std::string::npos)
        << f.out;
    EXPECT_NE(f.out.find("\"audio_address\":\"" + Url("/ok.mp3?x=\\u001b[31m") + "\""), std::string::npos) << f.out;
    EXPECT_EQ(clitest::Lines(f.out).size(), 4u);
}

// The same list on a pseudo-terminal: the live lines, the end lines and the summary as the
// terminal receives them.
TEST_F(Terminal, OnATerminal) {
    clitest::WriteFile(root_ / "list.txt", List());
    Finished f = clitest::RunOnTerminal({"-d", dir_.string(), "-i", (root_ / "list.txt").string()}, scratch_);
    EXPECT_EQ(f.exitCode, 1) << f.out;
    ExpectOnlyTheCleanFile();
    ExpectNothingRaw(f.out);
    EXPECT_NE(f.out.find("fail " + std::string(kStrayShown) + ": "), std::string::npos) << f.out;
    EXPECT_NE(f.out.find("  " + std::string(kStrayShown) + ": "), std::string::npos) << f.out;  // the summary
    EXPECT_NE(f.out.find("done " + (dir_ / "ok.mp3").string()), std::string::npos) << f.out;
}

// Addresses that qzln-get does not fetch are refused with their reason alone: no "get" line
// before, nothing asked of any server, no file.
TEST_F(Terminal, RefusedBeforeAnythingIsAnnounced) {
    const std::string host = server_.HostPort();
    const std::string scheme = "the address's scheme is not supported";
    const std::string port = "the address's port is out of range (1 to 65535)";
    const struct {
        std::string address, reason;
    } cases[] = {
        {"ftp://" + host + "/a.mp3", scheme},     {"FTP://" + host + "/play/1.html", scheme},
        {"rtsp://" + host + "/a.mp3", scheme},    {"http://127.0.0.1:99999/a.mp3", port},
        {"http://127.0.0.1:0/play/1.html", port}, {"https://127.0.0.1:65536/a.mp3", port},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        Finished f = clitest::Run({"--json", "-d", dir_.string(), c.address}, scratch_);
        EXPECT_EQ(f.exitCode, 1);
        EXPECT_EQ(f.err, "fail " + c.address + ": " + c.reason + "\n");
        EXPECT_EQ(clitest::JsonField(f.out, "reason"), c.reason) << f.out;
        EXPECT_TRUE(fs::is_empty(dir_));
    }
    EXPECT_TRUE(server_.Requests().empty());
}

}  // namespace
