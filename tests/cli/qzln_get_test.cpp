// The real qzln-get against the local test server: files by bytes, exit codes, the JSON
// objects, what the server was asked, .part files, Ctrl+C, the terminal and the pipe.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "run_program.h"
#include "support/http_test_server.h"
#include "support/tls_test_server.h"
#include "version.h"

namespace fs = std::filesystem;
using clitest::Finished;
using clitest::JsonField;
using clitest::ReadFile;
using clitest::WriteFile;
using testsupport::HttpTestServer;

namespace {

std::string Page(const std::string& id) {
    return "<html><script>var u=s_str+\"" + id + ".m4a\"}];</script></html>";
}

// The track id 中文歌 as the page has it (UTF-8), as the engine asks for it (code page 936)
// and as the file system names the file (UTF-8).
constexpr char kChineseUtf8[] = "\xE4\xB8\xAD\xE6\x96\x87\xE6\xAD\x8C";
constexpr char kChinese936[] = "\xD6\xD0\xCE\xC4\xB8\xE8";

class QzlnGet : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qzln-get-XXXXXX";
        root_ = mkdtemp(tmpl);
        dir_ = root_ / "music";
        scratch_ = (root_ / "scratch").string();
        fs::create_directory(scratch_);
    }
    void TearDown() override {
        server_.Stop();
        fs::remove_all(root_);
    }
    std::string Url(const std::string& path) const { return server_.BaseUrl() + path; }
    std::vector<std::string> Args(std::vector<std::string> more) const {
        std::vector<std::string> args{"-d", dir_.string(), "--media-host", server_.HostPort()};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    size_t RequestsFor(const std::string& target) const {
        auto requests = server_.Requests();
        return static_cast<size_t>(
            std::count_if(requests.begin(), requests.end(), [&](const auto& r) { return r.target == target; }));
    }
    // The JSON objects by address.
    static std::map<std::string, std::string> ByAddress(const std::string& out) {
        std::map<std::string, std::string> objects;
        for (const std::string& line : clitest::Lines(out))
            objects[JsonField(line, "address")] = line;
        return objects;
    }

    HttpTestServer server_;
    fs::path root_, dir_;
    std::string scratch_;
};

// One list of every kind of address, then the same list again.
TEST_F(QzlnGet, MixedListThenAgain) {
    auto song = testsupport::MakeContent(300000, 3);
    auto direct = testsupport::MakeContent(50000, 4);
    server_.Route("/play/song.html", testsupport::Respond(200, Page(kChineseUtf8)));
    server_.Route("/play/nomarker.html", testsupport::Respond(200, "<html>no track here</html>"));
    server_.Route("/play/gone.html", testsupport::Respond(200, Page("gone")));
    server_.Route(std::string("/mp3/") + kChinese936 + ".mp3", testsupport::ServeFile(song));
    server_.Route("/files/direct.mp3", testsupport::ServeFile(direct));
    const std::string list = "\xEF\xBB\xBF# tracks\r\n" + Url("/play/song.html") + "\r\n\r\n" +
                             Url("/play/missing.html") + "\n  " + Url("/play/nomarker.html") + "  \n" +
                             Url("/files/direct.mp3") + "\n" + Url("/play/gone.html") + "\n";
    // A .part left by an earlier run is replaced, never taken as the file.
    fs::create_directories(dir_);
    WriteFile(dir_ / "direct.mp3.part", std::string(50000, 'x'));

    Finished first = clitest::Run(Args({"--json", "-i", "-"}), scratch_, list);
    EXPECT_EQ(first.exitCode, 1) << first.err;
    EXPECT_EQ(ReadFile(dir_ / (std::string(kChineseUtf8) + ".mp3")), *song);
    EXPECT_EQ(ReadFile(dir_ / "direct.mp3"), *direct);
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();
    EXPECT_FALSE(fs::exists(dir_ / "gone.mp3"));

    struct Expected {
        std::string path, outcome, reason, file;
    };
    const std::vector<Expected> expected = {
        {"/play/song.html", "complete", "", dir_.string() + "/" + kChineseUtf8 + ".mp3"},
        {"/play/missing.html", "failed", "page could not be fetched: HTTP 404", ""},
        {"/play/nomarker.html", "failed", "no track identifier on the page", ""},
        {"/files/direct.mp3", "complete", "", dir_.string() + "/direct.mp3"},
        {"/play/gone.html", "failed", "audio download failed: HTTP 404", dir_.string() + "/gone.mp3"},
    };
    auto objects = ByAddress(first.out);
    EXPECT_EQ(clitest::Lines(first.out).size(), expected.size()) << first.out;
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.path);
        const std::string& o = objects[Url(e.path)];
        EXPECT_EQ(JsonField(o, "outcome"), e.outcome) << o;
        EXPECT_EQ(JsonField(o, "reason"), e.reason) << o;
        EXPECT_EQ(JsonField(o, "file"), e.file) << o;
        // Each failure says on one line what went wrong with which address.
        if (e.outcome == "failed") {
            EXPECT_NE(first.err.find("fail " + Url(e.path) + ": " + e.reason + "\n"), std::string::npos) << first.err;
        }
    }
    EXPECT_EQ(JsonField(objects[Url("/play/song.html")], "bytes"), "300000");
    EXPECT_EQ(JsonField(objects[Url("/play/song.html")], "audio_address"),
              "http://" + server_.HostPort() + "/mp3/" + kChineseUtf8 + ".mp3");
    EXPECT_EQ(JsonField(objects[Url("/files/direct.mp3")], "audio_address"), Url("/files/direct.mp3"));
    // Not on a terminal: a line when a download starts and one when it ends, no controls.
    EXPECT_NE(first.err.find("get  " + dir_.string() + "/direct.mp3  <- " + Url("/files/direct.mp3") + "\n"),
              std::string::npos)
        << first.err;
    EXPECT_NE(first.err.find("done " + dir_.string() + "/direct.mp3  48.8 KiB in "), std::string::npos) << first.err;
    EXPECT_EQ(first.err.find('\x1b'), std::string::npos);

    // Again: what is there is skipped, and its audio is not asked for.
    server_.ClearRequests();
    Finished second = clitest::Run(Args({"--json", "-i", "-"}), scratch_, list);
    EXPECT_EQ(second.exitCode, 1) << second.err;
    objects = ByAddress(second.out);
    EXPECT_EQ(JsonField(objects[Url("/play/song.html")], "outcome"), "skipped");
    EXPECT_EQ(JsonField(objects[Url("/play/song.html")], "bytes"), "300000");
    EXPECT_EQ(JsonField(objects[Url("/files/direct.mp3")], "outcome"), "skipped");
    EXPECT_EQ(JsonField(objects[Url("/play/gone.html")], "outcome"), "failed");
    EXPECT_EQ(RequestsFor(std::string("/mp3/") + kChinese936 + ".mp3"), 0u);
    EXPECT_EQ(RequestsFor("/files/direct.mp3"), 0u);
    EXPECT_EQ(RequestsFor("/mp3/gone.mp3"), 1u);
    EXPECT_EQ(ReadFile(dir_ / "direct.mp3"), *direct);
}

TEST_F(QzlnGet, ExistsRenameKeepsTheOldFile) {
    auto content = testsupport::MakeContent(40000, 5);
    server_.Route("/play/x.html", testsupport::Respond(200, Page("x")));
    server_.Route("/mp3/x.mp3", testsupport::ServeFile(content));
    fs::create_directories(dir_);
    WriteFile(dir_ / "x.mp3", "mine");

    Finished skip = clitest::Run(Args({Url("/play/x.html")}), scratch_);
    EXPECT_EQ(skip.exitCode, 0) << skip.err;
    EXPECT_NE(skip.err.find("skip " + (dir_ / "x.mp3").string()), std::string::npos) << skip.err;

    for (const char* name : {"x(1).mp3", "x(2).mp3"}) {
        SCOPED_TRACE(name);
        Finished renamed = clitest::Run(Args({"--exists", "rename", Url("/play/x.html")}), scratch_);
        EXPECT_EQ(renamed.exitCode, 0) << renamed.err;
        EXPECT_EQ(ReadFile(dir_ / name), *content);
    }
    EXPECT_EQ(ReadFile(dir_ / "x.mp3"), "mine");
}

// -j 3: three files at once, never more, each by bytes. The first three answers wait until
// all three have been asked for, so they can only be had together. Each answer counts its
// file as finished before its last byte, so a request that comes while three files are still
// unfinished can only be a fourth at once.
TEST_F(QzlnGet, ThreeFilesAtOnce) {
    std::mutex mutex;
    std::condition_variable arrived;
    std::set<std::string> asked;  // files asked for so far
    int finished = 0;             // answers short of nothing but their last byte
    bool tooMany = false;
    std::vector<std::string> args = Args({"-j", "3", "-n", "1", "-q"});
    std::vector<std::shared_ptr<const std::string>> contents;
    for (int i = 0; i < 6; ++i) {
        auto content = testsupport::MakeContent(15000, 10 + static_cast<uint32_t>(i));
        contents.push_back(content);
        server_.Route("/f/" + std::to_string(i) + ".mp3", [&, content](const auto& request, auto& connection) {
            {
                std::unique_lock lock(mutex);
                asked.insert(request.target);
                tooMany = tooMany || static_cast<int>(asked.size()) - finished > 3;
                arrived.notify_all();
                while (asked.size() < 3 && !connection.Stopping())
                    arrived.wait_for(lock, std::chrono::milliseconds(100));  // sliced: the server may stop
            }
            const std::string& body = *content;
            // Paced, about half a second a file: a fourth file at once would be asked for meanwhile.
            if (!connection.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                 "\r\nConnection: close\r\n\r\n") ||
                !connection.SendPaced(std::string_view(body).substr(0, body.size() - 1), 30000))
                return;
            {
                std::lock_guard lock(mutex);
                ++finished;
            }
            connection.Send(body.substr(body.size() - 1));
        });
        args.push_back(Url("/f/" + std::to_string(i) + ".mp3"));
    }
    Finished f = clitest::Run(args, scratch_);
    EXPECT_EQ(f.exitCode, 0) << f.err;
    EXPECT_EQ(f.err, "");  // -q: nothing but failures
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ReadFile(dir_ / (std::to_string(i) + ".mp3")), *contents[static_cast<size_t>(i)]) << i;
    std::lock_guard lock(mutex);  // the server's threads wrote under it
    EXPECT_EQ(asked.size(), 6u);
    EXPECT_FALSE(tooMany) << "a fourth file at once";
}

// Forty small files at -j 4 finish close together and reach the disk in groups: each ends
// whole under its name, and no .part or resume record is left beside them.
TEST_F(QzlnGet, AListOfManyFilesEndsWholeUnderTheirNames) {
    testsupport::FileOptions keep;
    keep.keepAlive = true;
    std::vector<std::string> args = Args({"-j", "4", "-q"});
    std::vector<std::shared_ptr<const std::string>> contents;
    for (int i = 0; i < 40; ++i) {
        contents.push_back(testsupport::MakeContent(20000 + i, 100 + static_cast<uint32_t>(i)));
        server_.Route("/m/" + std::to_string(i) + ".mp3", testsupport::ServeFile(contents.back(), keep));
        args.push_back(Url("/m/" + std::to_string(i) + ".mp3"));
    }
    Finished f = clitest::Run(args, scratch_);
    EXPECT_EQ(f.exitCode, 0) << f.err;
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(ReadFile(dir_ / (std::to_string(i) + ".mp3")), *contents[static_cast<size_t>(i)]) << i;
    size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(dir_)) {
        ++entries;
        EXPECT_EQ(entry.path().extension(), ".mp3") << entry.path();
    }
    EXPECT_EQ(entries, 40u);
}

// A list of small files from one server that keeps its connections open: one request per
// file, all over one connection, in the clear and over TLS.
TEST_F(QzlnGet, AListOfSmallFilesTakesOneConnection) {
    HttpTestServer secure(0, testsupport::TlsStreams(testsupport::TestCertFile("good.pem"),
                                                     testsupport::TestCertFile("leaf.key")));
    testsupport::FileOptions keep;
    keep.keepAlive = true;
    for (HttpTestServer* server : {&server_, &secure}) {
        SCOPED_TRACE(server->BaseUrl());
        fs::remove_all(dir_);
        std::vector<std::string> args = Args({"-j", "1", "-q", "--ca-file", testsupport::TestCertFile("ca.pem")});
        std::vector<std::shared_ptr<const std::string>> contents;
        for (int i = 0; i < 4; ++i) {
            contents.push_back(testsupport::MakeContent(300000, 20 + static_cast<uint32_t>(i)));
            server->Route("/k/" + std::to_string(i) + ".mp3", testsupport::ServeFile(contents.back(), keep));
            args.push_back(server->BaseUrl() + "/k/" + std::to_string(i) + ".mp3");
        }
        Finished f = clitest::Run(args, scratch_);
        EXPECT_EQ(f.exitCode, 0) << f.err;
        auto requests = server->Requests();
        ASSERT_EQ(requests.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(ReadFile(dir_ / (std::to_string(i) + ".mp3")), *contents[static_cast<size_t>(i)]) << i;
            EXPECT_EQ(requests[static_cast<size_t>(i)].Header("Range"), std::nullopt);
            EXPECT_EQ(requests[static_cast<size_t>(i)].Header("Connection"), "keep-alive");
        }
        EXPECT_EQ(server->Accepted(), 1);
    }

    // A file of 3 MiB from a fast host: one request. From a host that paces every connection,
    // more connections join, and their blocks ask for exactly their bytes.
    auto big = testsupport::MakeContent(3 * 1024 * 1024, 30);
    for (int pace : {0, 1024 * 1024}) {
        SCOPED_TRACE(pace);
        keep.bytesPerSecond = pace;
        const std::string path = "/k/big" + std::to_string(pace) + ".mp3";
        server_.Route(path, testsupport::ServeFile(big, keep));
        server_.ClearRequests();
        Finished f = clitest::Run(Args({"-q", "-n", "5", Url(path)}), scratch_);
        EXPECT_EQ(f.exitCode, 0) << f.err;
        EXPECT_EQ(ReadFile(dir_ / path.substr(3)), *big);
        int ranged = 0;
        for (const auto& r : server_.Requests()) {
            if (auto range = r.Header("Range")) {
                ++ranged;
                EXPECT_NE(range->back(), '-') << *range;  // a closed range
            }
        }
        if (pace == 0) {
            EXPECT_EQ(server_.Requests().size(), 1u);
        } else {
            EXPECT_GE(ranged, 2);
        }
    }
    secure.Stop();
}

// Slow and flaky hosts: answers in bursts with gaps (8 KiB every 200 ms per connection), and
// answers cut after 0.5-3 MiB on one connection. Each completes with few requests; the cuts
// are retried at once (with a 5 s pause each, the 20 MiB would need about a minute).
TEST_F(QzlnGet, PacedAndCuttingServers) {
    auto paced = testsupport::MakeContent(400000, 21);
    testsupport::FileOptions bursts;
    bursts.burstBytes = 8192;
    bursts.burstEveryMs = 200;
    server_.Route("/paced.mp3", testsupport::ServeFile(paced, bursts));
    Finished f = clitest::Wait(clitest::Start(Args({"-q", Url("/paced.mp3")}), scratch_), scratch_, 30);
    EXPECT_EQ(f.exitCode, 0) << f.err;
    EXPECT_EQ(ReadFile(dir_ / "paced.mp3"), *paced);
    // The first request, four that the growth adds at a glance and the first connection's
    // own part asked again: six. This host's bursts run on the real clock in another process,
    // where a loaded machine can hold one back past the stall time and give the block rule a
    // takeover or two; a rule that passed blocks around would ask dozens of times.
    EXPECT_LE(RequestsFor("/paced.mp3"), 8u);

    auto cut = testsupport::MakeContent(20 * 1024 * 1024, 22);
    testsupport::FileOptions cuts;
    cuts.cutMin = 512 * 1024;
    cuts.cutMax = 3 * 1024 * 1024;
    server_.Route("/cut.mp3", testsupport::ServeFile(cut, cuts));
    f = clitest::Wait(clitest::Start(Args({"-q", "-n", "1", Url("/cut.mp3")}), scratch_), scratch_, 30);
    EXPECT_EQ(f.exitCode, 0) << f.err;
    EXPECT_TRUE(ReadFile(dir_ / "cut.mp3") == *cut);
    EXPECT_GE(RequestsFor("/cut.mp3"), 7u);
    EXPECT_LE(RequestsFor("/cut.mp3"), 41u);
}

// Ctrl+C in the middle of a download: 130, the .part and its record stay, and the next run
// continues them: only the missing bytes are asked for, with If-Range.
TEST_F(QzlnGet, InterruptKeepsThePartAndTheNextRunContinues) {
    auto content = testsupport::MakeContent(4000000, 6);
    testsupport::FileOptions paced;
    paced.bytesPerSecond = 100000;
    paced.extraHeaders = {"ETag: \"t1\""};
    server_.Route("/slow.mp3", testsupport::ServeFile(content, paced));
    pid_t pid = clitest::Start(Args({Url("/slow.mp3")}), scratch_);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(dir_ / "slow.mp3.part.resume") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::exists(dir_ / "slow.mp3.part.resume"));
    kill(pid, SIGINT);
    Finished f = clitest::Wait(pid, scratch_, 20);
    EXPECT_EQ(f.exitCode, 130) << f.err;
    EXPECT_FALSE(fs::exists(dir_ / "slow.mp3"));
    EXPECT_TRUE(fs::exists(dir_ / "slow.mp3.part"));
    EXPECT_NE(f.err.find("fail " + Url("/slow.mp3") + ": interrupted  (" + (dir_ / "slow.mp3").string() +
                         ".part kept: run again to continue)"),
              std::string::npos)
        << f.err;

    server_.ClearRequests();
    server_.Route("/slow.mp3", testsupport::ServeFile(content, {.extraHeaders = {"ETag: \"t1\""}}));
    f = clitest::Run(Args({"--json", Url("/slow.mp3")}), scratch_);
    ASSERT_EQ(f.exitCode, 0) << f.err;
    EXPECT_EQ(ReadFile(dir_ / "slow.mp3"), *content);
    EXPECT_FALSE(fs::exists(dir_ / "slow.mp3.part"));
    EXPECT_FALSE(fs::exists(dir_ / "slow.mp3.part.resume"));
    // The record is first written as soon as the length is known, and Ctrl+C is seen at once:
    // how much it holds depends on the pace, only that it holds some does not.
    EXPECT_GT(std::stoll(JsonField(f.out, "resumed_bytes")), 0) << f.out;
    for (const auto& r : server_.Requests()) {
        EXPECT_TRUE(r.Header("Range")) << r.raw;
        EXPECT_EQ(r.Header("If-Range").value_or(""), "\"t1\"") << r.raw;
    }
}

// On a terminal: the live line, redrawn in place, then the end line; through a pipe the
// plain lines.
TEST_F(QzlnGet, LiveLineOnTerminalPlainLinesThroughPipe) {
    auto content = testsupport::MakeContent(600000, 8);
    testsupport::FileOptions paced;
    paced.bytesPerSecond = 400000;
    server_.Route("/live.mp3", testsupport::ServeFile(content, paced));
    Finished f = clitest::RunOnTerminal(Args({"-n", "1", Url("/live.mp3")}), scratch_);
    EXPECT_EQ(f.exitCode, 0) << f.out;
    EXPECT_EQ(ReadFile(dir_ / "live.mp3"), *content);
    EXPECT_NE(f.out.find("live.mp3 "), std::string::npos) << f.out;
    EXPECT_NE(f.out.find("/586 KiB"), std::string::npos) << f.out;  // received/total
    EXPECT_NE(f.out.find("% "), std::string::npos);
    EXPECT_NE(f.out.find("/s "), std::string::npos);
    EXPECT_NE(f.out.find(" left"), std::string::npos);
    EXPECT_NE(f.out.find("\x1b[J"), std::string::npos);  // redrawn in place
    EXPECT_NE(f.out.find("done " + (dir_ / "live.mp3").string()), std::string::npos);
    EXPECT_EQ(f.out.find("get  "), std::string::npos);  // no start line: the live line stands for it

    // Through a pipe: one line at the start, one at the end, nothing redrawn.
    fs::remove(dir_ / "live.mp3");
    Finished piped = clitest::RunThroughPipe(Args({"-n", "1", Url("/live.mp3")}), scratch_);
    EXPECT_EQ(piped.exitCode, 0) << piped.out;
    const std::string file = (dir_ / "live.mp3").string();
    const std::vector<std::string> lines = clitest::Lines(piped.out);
    ASSERT_EQ(lines.size(), 2u) << piped.out;
    EXPECT_EQ(lines[0], "get  " + file + "  <- " + Url("/live.mp3"));
    EXPECT_EQ(lines[1].rfind("done " + file + "  586 KiB in ", 0), 0u) << lines[1];
    EXPECT_EQ(ReadFile(dir_ / "live.mp3"), *content);
}

// Over https the server's certificate must chain to a trusted root: the test CA is trusted
// only with --ca-file, and then for the page and the audio alike.
TEST_F(QzlnGet, HttpsTrustsTheCaFileOnlyWhenGiven) {
    HttpTestServer secure(0, testsupport::TlsStreams(testsupport::TestCertFile("good.pem"),
                                                     testsupport::TestCertFile("leaf.key")));
    auto content = testsupport::MakeContent(70000, 6);
    secure.Route("/play/s.html", testsupport::Respond(200, Page("s")));
    secure.Route("/mp3/s.mp3", testsupport::ServeFile(content));
    const std::string base = "https://" + secure.HostPort();
    const std::string caFile = testsupport::TestCertFile("ca.pem");

    Finished untrusted = clitest::Run({"-d", dir_.string(), "--json", base + "/mp3/s.mp3"}, scratch_);
    EXPECT_EQ(untrusted.exitCode, 1) << untrusted.err;
    EXPECT_EQ(JsonField(untrusted.out, "reason"), "audio download failed: the server's certificate is not trusted");
    EXPECT_FALSE(fs::exists(dir_ / "s.mp3"));
    EXPECT_FALSE(fs::exists(dir_ / "s.mp3.part"));

    // The page over https; its audio address is composed on the media host, here the same server.
    Finished page = clitest::Run({"-d", dir_.string(), "--ca-file", caFile, "--media-host", secure.HostPort(),
                                  "--json", base + "/play/s.html"},
                                 scratch_);
    // The page came (the composed address is http://, which this server does not speak).
    EXPECT_EQ(page.exitCode, 1) << page.err;
    EXPECT_EQ(JsonField(page.out, "audio_address"), "http://" + secure.HostPort() + "/mp3/s.mp3");
    ASSERT_FALSE(secure.Requests().empty());
    EXPECT_EQ(secure.Requests().front().target, "/play/s.html");

    Finished direct = clitest::Run({"-d", dir_.string(), "--ca-file", caFile, base + "/mp3/s.mp3"}, scratch_);
    EXPECT_EQ(direct.exitCode, 0) << direct.err;
    EXPECT_EQ(ReadFile(dir_ / "s.mp3"), *content);

    Finished missing = clitest::Run({"--ca-file", (root_ / "none.pem").string(), base + "/mp3/s.mp3"}, scratch_);
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("cannot read CA certificates"), std::string::npos) << missing.err;
    secure.Stop();
}

TEST_F(QzlnGet, UsageErrors) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"-j", "17", "x"},
        {"-n", "0", "x"},
        {"--exists", "keep", "x"},
        {"--media-host", "a/b", "x"},
        {"--frobnicate", "x"},
        {"-d"},
        {"-i", "/nonexistent/list.txt"},
        {"-d", "a\\b", "x"},           // natively "\" would be read as a separator
        {"-o", "a\x1b[31m.mp3", "x"},  // never a control character in a file name
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.empty() ? std::string("(none)") : args[0]);
        Finished f = clitest::Run(args, scratch_);
        EXPECT_EQ(f.exitCode, 2);
        EXPECT_EQ(f.err.rfind("qzln-get: ", 0), 0u) << f.err;
        EXPECT_EQ(f.err.find('\x1b'), std::string::npos) << f.err;  // a value echoed is escaped
        EXPECT_EQ(f.out, "");
    }
    Finished help = clitest::Run({"--help"}, scratch_);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Usage: qzln-get [options] ADDRESS...\n", 0), 0u);
    Finished version = clitest::Run({"--version"}, scratch_);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "qzln-get " QZLN_VERSION "\n");
}

}  // namespace
