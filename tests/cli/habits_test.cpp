// The real qzln-get as its users set it up: the language of their locale, a config file,
// -o, and the summary at the end of a list.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "run_program.h"
#include "support/http_test_server.h"

namespace fs = std::filesystem;
using clitest::Finished;
using testsupport::HttpTestServer;

namespace {

// One variable of the environment that the program inherits, for one test.
class ScopedVariable {
  public:
    // Keeps the earlier value, if there is one, so the destructor can put it back. The last
    // argument 1 makes setenv overwrite a value that is already set. The name is kept only as a
    // pointer, so it must outlive this object; every caller here passes a string literal.
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = getenv(name))
            old_ = old;
        setenv(name, value.c_str(), 1);
    }
    // Puts the variable back as it was before construction: its old value, or removed if it had
    // none. Locals are destroyed in reverse order, so nested objects for the same name restore
    // step by step.
    ~ScopedVariable() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    const char* name_;
    // Empty when the variable was not set at construction, which differs from being set to an
    // empty string.
    std::optional<std::string> old_;
};

// Each test gets a fresh temporary root with dir_ under it, a scratch folder to run the program
// in, and a server with one good and one busy address.
class Habits : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qzln-get-habits-XXXXXX";
        // mkdtemp replaces the XXXXXX in tmpl in place and returns tmpl; root_ copies it before
        // tmpl goes out of scope.
        root_ = mkdtemp(tmpl);
        // dir_ is not created here; the tests expect the program to make it, and some remove it
        // between runs.
        dir_ = root_ / "music";
        scratch_ = (root_ / "scratch").string();
        fs::create_directory(scratch_);
        // 200000 bytes is the size the tests see reported as 195 KiB (200000 / 1024 = 195.3).
        content_ = testsupport::MakeContent(200000, 41);
        server_.Route("/ok.mp3", testsupport::ServeFile(content_));
        // An address that answers 503 with an empty body, to produce the failed outcome.
        server_.Route("/busy.mp3", testsupport::Respond(503, ""));
    }
    void TearDown() override {
        server_.Stop();
        // Removes the temporary tree only after the server has stopped.
        fs::remove_all(root_);
    }
    std::string Url(const std::string& path) const { return server_.BaseUrl() + path; }

    HttpTestServer server_;
    fs::path root_, dir_;
    std::string scratch_;
    std::shared_ptr<const std::string> content_;
    // No config file of the machine's: an empty folder of the test's.
    ScopedVariable config_{"XDG_CONFIG_HOME", "/nonexistent/qzln-test"};
};

TEST_F(Habits, ChineseLocaleChineseTextsEnglishJson) {
    ScopedVariable lang("LC_ALL", "zh_CN.UTF-8");
    // One good and one failing address, so the run ends with exit code 1 and prints both per-file
    // lines and the summary.
    Finished f = clitest::Run({"--json", "-d", dir_.string(), Url("/ok.mp3"), Url("/busy.mp3")}, scratch_);
    EXPECT_EQ(f.exitCode, 1);
    const std::string file = (dir_ / "ok.mp3").string();
    EXPECT_NE(f.err.find("下载 " + file + "  <- " + Url("/ok.mp3") + "\n"), std::string::npos) << f.err;
    EXPECT_NE(f.err.find("完成 " + file + "  195 KiB，用时 "), std::string::npos) << f.err;
    EXPECT_NE(f.err.find("失败 " + Url("/busy.mp3") + "：音频下载失败：HTTP 503\n"), std::string::npos) << f.err;
    EXPECT_NE(f.err.find("汇总：完成 1 个，跳过 0 个，失败 1 个；共下载 195 KiB，用时 "), std::string::npos) << f.err;
    EXPECT_NE(f.err.find("下载失败的地址：\n  " + Url("/busy.mp3") + "：音频下载失败：HTTP 503\n"), std::string::npos);
    // The records stay English for scripts.
    EXPECT_NE(f.out.find("\"outcome\":\"failed\",\"reason\":\"audio download failed: HTTP 503\""), std::string::npos);

    // A second run with only -h; the help goes to standard output, in the locale's language.
    Finished help = clitest::Run({"-h"}, scratch_);
    EXPECT_EQ(help.out.rfind("用法：qzln-get [选项] 地址...\n", 0), 0u) << help.out;
    // 17 is one past the largest accepted --jobs value of 16. It is a usage error with exit code
    // 2, and the refused value is echoed in quotes.
    Finished usage = clitest::Run({"--jobs", "17", "x"}, scratch_);
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_EQ(usage.err, "qzln-get：--jobs 的同时下载数须在 1 到 16 之间，“17”不行\n用法请看 qzln-get --help。\n");
}

TEST_F(Habits, LanguageByTheLibrarysPrecedence) {
    struct Case {
        const char *lcAll, *lcMessages, *lang;
        bool chinese;
    };
    // An empty string counts as unset. The first non-empty variable in the order LC_ALL,
    // LC_MESSAGES, LANG decides, so LC_MESSAGES=C beats a Chinese LANG, and LC_ALL beats both.
    const Case cases[] = {
        {"", "", "zh_CN.UTF-8", true},
        {"", "C", "zh_CN.UTF-8", false},
        {"C", "zh_CN.UTF-8", "zh_CN.UTF-8", false},
        {"zh_CN.UTF-8", "C", "C", true},
        {"", "", "C", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lcAll) + "|" + c.lcMessages + "|" + c.lang);
        ScopedVariable all("LC_ALL", c.lcAll), messages("LC_MESSAGES", c.lcMessages), lang("LANG", c.lang);
        // No addresses at all, so every run stops at the no-address message, whose opening words
        // show the language.
        Finished f = clitest::Run({}, scratch_);
        EXPECT_EQ(f.err.rfind(c.chinese ? "qzln-get：没有给出要下载的地址" : "qzln-get: no address given", 0), 0u)
            << f.err;
    }
}

TEST_F(Habits, LiveLineInChineseOnATerminal) {
    ScopedVariable lang("LC_ALL", "zh_CN.UTF-8");
    // 600000 bytes at 400000 bytes a second takes about 1.5 s, long enough for the live line to be
    // drawn. 600000 / 1024 = 585.9, shown as 586 KiB.
    auto content = testsupport::MakeContent(600000, 42);
    testsupport::FileOptions paced;
    paced.bytesPerSecond = 400000;
    server_.Route("/live.mp3", testsupport::ServeFile(content, paced));
    // On a terminal the live progress line shows up in f.out; -n 1 asks for a single connection.
    Finished f = clitest::RunOnTerminal({"-n", "1", "-d", dir_.string(), Url("/live.mp3")}, scratch_);
    EXPECT_EQ(f.exitCode, 0) << f.out;
    EXPECT_NE(f.out.find("/586 KiB"), std::string::npos) << f.out;
    EXPECT_NE(f.out.find(" 剩余 "), std::string::npos) << f.out;
    // The English remaining-time word must not leak into the Chinese line.
    EXPECT_EQ(f.out.find(" left"), std::string::npos) << f.out;
    EXPECT_NE(f.out.find("完成 " + (dir_ / "live.mp3").string()), std::string::npos) << f.out;
    EXPECT_EQ(f.out.find("汇总"), std::string::npos);  // one address: no summary
}

TEST_F(Habits, SummaryOfAListAndQuiet) {
    struct Case {
        std::vector<std::string> addresses;
        bool quiet;
        bool summary;
    };
    // Each case says whether a Summary line is expected: only for more than one address, and with
    // -q only when something failed.
    const Case cases[] = {
        {{"/ok.mp3", "/ok.mp3"}, false, true},  // the second one is skipped
        {{"/ok.mp3", "/ok.mp3"}, true, false},
        {{"/ok.mp3", "/busy.mp3"}, true, true},
        {{"/busy.mp3"}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.addresses) + (c.quiet ? " -q" : ""));
        // Cleared before each case so that an earlier case's ok.mp3 does not turn the first
        // address into a skip.
        fs::remove_all(dir_);
        std::vector<std::string> args{"-d", dir_.string()};
        if (c.quiet)
            args.push_back("-q");
        for (const std::string& a : c.addresses)
            args.push_back(Url(a));
        Finished f = clitest::Run(args, scratch_);
        EXPECT_EQ(f.err.find("Summary: ") != std::string::npos, c.summary) << f.err;
    }
    fs::remove_all(dir_);
    Finished twice = clitest::Run({"-d", dir_.string(), Url("/ok.mp3"), Url("/ok.mp3")}, scratch_);
    // The second ok.mp3 finds the first one's file and is skipped, so only the first file's 195
    // KiB is counted.
    EXPECT_NE(twice.err.find("Summary: 1 complete, 1 skipped, 0 failed; 195 KiB in "), std::string::npos) << twice.err;
}

TEST_F(Habits, ConfigFileUnderTheCommandLine) {
    const fs::path home = root_ / "config";
    // Overrides the fixture's XDG_CONFIG_HOME. This local is destroyed first, bringing back the
    // fixture's value before the fixture's own member restores the original.
    ScopedVariable xdg("XDG_CONFIG_HOME", home.string());
    fs::create_directories(home / "qzln");
    const fs::path conf = home / "qzln" / "qzln-get.conf";
    // The default file has CRLF line ends, a comment and leading bytes before that comment, and
    // must still be read.
    clitest::WriteFile(conf, "\xEF\xBB\xBF# mine\r\ndir = " + dir_.string() + "\r\njobs = 2\r\nquiet\r\n");
    Finished f = clitest::Run({Url("/ok.mp3")}, scratch_);
    EXPECT_EQ(f.exitCode, 0) << f.err;
    EXPECT_EQ(clitest::ReadFile(dir_ / "ok.mp3"), *content_);
    EXPECT_EQ(f.err, "");  // quiet from the file

    // The command line wins; --no-config and --config leave the default file aside.
    const fs::path other = root_ / "elsewhere";
    // The file's jobs and quiet still apply, but -d on the command line puts the file in
    // elsewhere, and -o renames it.
    f = clitest::Run({"-d", other.string(), "-o", "renamed.mp3", Url("/ok.mp3")}, scratch_);
    EXPECT_EQ(clitest::ReadFile(other / "renamed.mp3"), *content_);
    clitest::WriteFile(root_ / "other.conf", "exists = rename\n");
    // other.conf asks to rename when the file exists. ok.mp3 from the first run is still in dir_,
    // so the new copy becomes ok(1).mp3.
    f = clitest::Run({"--config", (root_ / "other.conf").string(), "-d", dir_.string(), Url("/ok.mp3")}, scratch_);
    EXPECT_EQ(clitest::ReadFile(dir_ / "ok(1).mp3"), *content_);

    // A bad line: file and line named, exit 2, nothing asked of the server.
    clitest::WriteFile(conf, "jobs = 2\n\njbos = 3\n");
    // Cleared so that RequestCount counts only the run with the bad line.
    server_.ClearRequests();
    f = clitest::Run({"-d", dir_.string(), Url("/ok.mp3")}, scratch_);
    EXPECT_EQ(f.exitCode, 2);
    EXPECT_EQ(f.err.rfind("qzln-get: " + conf.string() + ":3: unknown option jbos\n", 0), 0u) << f.err;
    EXPECT_EQ(server_.RequestCount(), 0u);
    // --help still exits 0 although the default config has a bad line.
    EXPECT_EQ(clitest::Run({"--help"}, scratch_).exitCode, 0);  // -h still helps
    // --no-config skips the bad default file, so this run succeeds.
    f = clitest::Run({"--no-config", "-d", (root_ / "third").string(), Url("/ok.mp3")}, scratch_);
    EXPECT_EQ(f.exitCode, 0) << f.err;
    // An explicit --config that cannot be read is a usage error, while the fixture's absent
    // default folder lets the other tests run.
    f = clitest::Run({"--config", (root_ / "missing.conf").string(), Url("/ok.mp3")}, scratch_);
    EXPECT_EQ(f.exitCode, 2);
    EXPECT_NE(f.err.find("cannot read the config file " + (root_ / "missing.conf").string()), std::string::npos);
}

TEST_F(Habits, OutputNamesTheFileOfOneAddress) {
    // A relative --output is placed under -d, and its subfolder sub is created.
    Finished f = clitest::Run({"-d", dir_.string(), "--output", "sub/named.mp3", Url("/ok.mp3")}, scratch_);
    EXPECT_EQ(f.exitCode, 0) << f.err;
    EXPECT_EQ(clitest::ReadFile(dir_ / "sub" / "named.mp3"), *content_);
    clitest::WriteFile(root_ / "list.txt", Url("/ok.mp3") + "\n" + Url("/busy.mp3") + "\n");
    // -o with a list of two addresses is refused with exit code 2, because it can name only one
    // file.
    f = clitest::Run({"-o", "x.mp3", "-i", (root_ / "list.txt").string()}, scratch_);
    EXPECT_EQ(f.exitCode, 2);
    EXPECT_EQ(f.err.rfind("qzln-get: -o/--output names the file of one address, and 2 were given\n", 0), 0u)
        << f.err;
}

}  // namespace
