// qzln-get continuing what an earlier run left: after a kill, only the missing bytes come
// again; a record that cannot be trusted, or a file that changed on the server, starts
// over and still gives the right file; a full disk leaves nothing behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "job/resume_record.h"
#include "run_program.h"
#include "support/http_test_server.h"

namespace fs = std::filesystem;
using clitest::Finished;
using clitest::JsonField;
using clitest::ReadFile;
using clitest::WriteFile;
using testsupport::HttpTestServer;

namespace {

std::vector<std::string> Listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The file at `rate` bytes a second per connection, with Range and If-Range, counting the
// body bytes that went out.
testsupport::Handler CountingFile(std::shared_ptr<const std::string> content,
                                  std::string etag,
                                  int rate,
                                  std::shared_ptr<std::atomic<int64_t>> sent) {
    return [=](const testsupport::Request& req, testsupport::Connection& c) {
        size_t size = content->size(), from = 0;  // the answer is [from, size)
        auto range = req.Header("Range");
        auto ifRange = req.Header("If-Range");
        const bool ranged = range && (!ifRange || *ifRange == etag);
        if (ranged) {
            from = std::stoull(range->substr(6));
            const std::string last = range->substr(range->find('-') + 1);
            if (!last.empty())
                size = std::min(size, static_cast<size_t>(std::stoull(last)) + 1);
        }
        std::string head = ranged ? "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(from) +
                                        "-" + std::to_string(size - 1) + "/" + std::to_string(content->size()) + "\r\n"
                                  : "HTTP/1.1 200 OK\r\n";
        head += "Content-Length: " + std::to_string(size - from) + "\r\nETag: " + etag + "\r\nConnection: close\r\n\r\n";
        if (!c.Send(head))
            return;
        // Small slices, sent evenly: the engine reads a long gap as a stalled connection.
        const size_t slice = static_cast<size_t>(rate / 50);
        for (size_t at = from; at < size && !c.Stopping(); at += slice) {
            const size_t n = std::min(slice, size - at);
            if (!c.Send(std::string_view(*content).substr(at, n)))
                return;
            *sent += static_cast<int64_t>(n);
            c.SleepMs(20);
        }
    };
}

class Resume : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qzln-resume-XXXXXX";
        root_ = mkdtemp(tmpl);
        dir_ = root_ / "music";
        scratch_ = (root_ / "scratch").string();
        fs::create_directories(dir_);
        fs::create_directory(scratch_);
    }
    void TearDown() override {
        server_.Stop();
        if (mounted_)
            umount2(dir_.c_str(), MNT_DETACH);
        fs::remove_all(root_);
    }
    std::string Url(const std::string& path) const { return server_.BaseUrl() + path; }
    std::vector<std::string> Args(std::vector<std::string> more) const {
        std::vector<std::string> args{"-d", dir_.string(), "--json"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    // A record as an earlier run leaves it.
    std::string Record(const std::string& address, int32_t length, const std::string& etag, int32_t doneUpTo) {
        job::ResumeRecord r{address, length, {etag, ""}, {{0, doneUpTo}}};
        std::string bytes;
        EXPECT_TRUE(job::WriteRecord(r, &bytes));
        return bytes;
    }

    HttpTestServer server_;
    fs::path root_, dir_;
    std::string scratch_;
    bool mounted_ = false;
};

// SIGKILL at about half of a throttled download: the next run asks only for what is
// missing, plus at most about a second's worth (the record is saved once a second).
TEST_F(Resume, KilledAtHalfTheNextRunFetchesOnlyTheRest) {
    auto content = testsupport::MakeContent(5000000, 21);
    auto sent = std::make_shared<std::atomic<int64_t>>(0);
    const int rate = 250000;  // per connection; five connections
    server_.Route("/half.mp3", CountingFile(content, "\"h1\"", rate, sent));
    pid_t pid = clitest::Start(Args({Url("/half.mp3")}), scratch_);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (*sent < 2500000 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(pid, SIGKILL);
    clitest::Wait(pid, scratch_, 20);
    const int64_t first = sent->exchange(0);
    ASSERT_GE(first, 2500000);
    ASSERT_TRUE(fs::exists(dir_ / "half.mp3.part.resume"));

    Finished f = clitest::Run(Args({Url("/half.mp3")}), scratch_);
    ASSERT_EQ(f.exitCode, 0) << f.err;
    EXPECT_EQ(ReadFile(dir_ / "half.mp3"), *content);
    EXPECT_EQ(Listing(dir_), std::vector<std::string>{"half.mp3"});
    const int64_t missing = static_cast<int64_t>(content->size()) - first;
    const int64_t oneSecond = 5 * rate;
    // Beside that second: what was in flight at the kill (in the sockets and in the
    // connections' read buffers), and the poll step of the saves.
    const int64_t inFlight = 250000;
    EXPECT_LE(*sent, missing + oneSecond + inFlight) << "first run " << first << ", again " << *sent << " in "
                                                      << server_.RequestCount() << " requests";
    EXPECT_GE(std::stoll(JsonField(f.out, "resumed_bytes")), first - oneSecond - inFlight) << f.out;
    EXPECT_EQ(f.err.find("anew"), std::string::npos) << f.err;
}

// A .part whose record cannot be trusted, or whose file changed on the server, is started
// over, and the result is right: the .part holds wrong bytes where the record says "done".
TEST_F(Resume, UntrustedRecordOrChangedFileStartsOver) {
    auto content = testsupport::MakeContent(700000, 22);
    auto sent = std::make_shared<std::atomic<int64_t>>(0);
    server_.Route("/t.mp3", CountingFile(content, "\"t1\"", 10000000, sent));
    const std::string address = Url("/t.mp3");
    const int32_t size = static_cast<int32_t>(content->size());
    const std::string valid = Record(address, size, "\"t1\"", 300000);
    std::string altered = valid;
    altered.replace(altered.find("done 0-300000"), 13, "done 0-300001");
    struct Case {
        const char* name;
        std::string record;  // empty: none
        bool rightBytes;     // the .part holds the file's bytes where the record says done
        std::vector<std::string> more;
        const char* why;  // of the "anew" line; empty: continued
        size_t partExtra = 0;  // bytes of the .part beyond the file's length
    };
    const Case cases[] = {
        {"a whole record: continued", valid, true, {}, ""},
        {"truncated", valid.substr(0, valid.size() / 2), false, {}, "the resume record is damaged"},
        {"altered", altered, false, {}, "the resume record is damaged"},
        {"another address", Record(Url("/other.mp3"), size, "\"t1\"", 300000), false, {}, "for another address"},
        {"no record", "", false, {}, "no resume record beside the .part"},
        {"a .part of another length", Record(address, size + 5, "\"t1\"", 300000), false, {}, "does not fit"},
        {"another length on the server", Record(address, size + 5, "\"t1\"", 300000), false, {},
         "the file on the server changed", 5},
        {"changed on the server", Record(address, size, "\"t0\"", 300000), false, {}, "the file on the server changed"},
        {"--no-continue", valid, false, {"--no-continue"}, "--no-continue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::string part(content->size(), '\0');
        part.replace(0, 300000, c.rightBytes ? content->substr(0, 300000) : std::string(300000, 'W'));
        part.append(c.partExtra, '\0');
        WriteFile(dir_ / "t.mp3.part", part);
        if (!c.record.empty())
            WriteFile(dir_ / "t.mp3.part.resume", c.record);
        std::vector<std::string> args = c.more;
        args.push_back(address);
        Finished f = clitest::Run(Args(args), scratch_);
        ASSERT_EQ(f.exitCode, 0) << f.err;
        EXPECT_TRUE(ReadFile(dir_ / "t.mp3") == *content);
        EXPECT_EQ(Listing(dir_), std::vector<std::string>{"t.mp3"});
        if (*c.why) {
            EXPECT_NE(f.err.find("anew " + (dir_ / "t.mp3").string() + "  ("), std::string::npos) << f.err;
            EXPECT_NE(f.err.find(c.why), std::string::npos) << f.err;
            EXPECT_EQ(JsonField(f.out, "resumed_bytes"), "0") << f.out;
        } else {
            EXPECT_EQ(f.err.find("anew"), std::string::npos) << f.err;
            EXPECT_EQ(JsonField(f.out, "resumed_bytes"), "300000") << f.out;
        }
    }
}

// A folder on a file system too small for the file: "the disk is full", and nothing of the
// download stays beside what the folder held before.
TEST_F(Resume, FullDiskLeavesNothing) {
    if (mount("qzln-test", dir_.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "a tmpfs cannot be mounted here (not root?)";
    mounted_ = true;
    WriteFile(dir_ / "earlier.txt", "kept");
    auto content = testsupport::MakeContent(3000000, 23);
    server_.Route("/big.mp3", testsupport::ServeFile(content));
    Finished f = clitest::Run(Args({Url("/big.mp3")}), scratch_);
    EXPECT_EQ(f.exitCode, 1) << f.err;
    EXPECT_NE(f.err.find(": the disk is full\n"), std::string::npos) << f.err;
    EXPECT_EQ(JsonField(f.out, "part_kept"), "false") << f.out;
    EXPECT_EQ(Listing(dir_), std::vector<std::string>{"earlier.txt"});
}

}  // namespace
