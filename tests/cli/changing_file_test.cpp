// qzln-get against a file that changes on the server while it is fetched: the whole of one
// version or an honest failure (exit 3), never a splice; and a file whose bytes stay while
// its tags change still arrives.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "run_program.h"
#include "support/http_test_server.h"
#include "support/versioned_file.h"

namespace fs = std::filesystem;
using clitest::Finished;
using testsupport::MakeContent;
using testsupport::ServeVersions;
using testsupport::VersionedFileOptions;

namespace {

constexpr size_t kSize = 1024 * 1024;

class ChangingFile : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qzln-changing-XXXXXX";
        root_ = mkdtemp(tmpl);
        dir_ = root_ / "music";
        scratch_ = (root_ / "scratch").string();
        fs::create_directories(dir_);
        fs::create_directory(scratch_);
    }
    void TearDown() override {
        server_.Stop();
        fs::remove_all(root_);
    }
    // Each serving at an address of its own: a request that a run before sent as it ended
    // must not take this one's first answer.
    void Serve(testsupport::Handler handler) {
        target_ = "/" + std::to_string(++runs_) + "/x.mp3";
        server_.Route(target_, std::move(handler));
    }
    Finished Get() {
        return clitest::Run({"-d", dir_.string(), server_.BaseUrl() + target_}, scratch_);
    }
    // What the folder holds besides the file: nothing (no .part, no record).
    std::vector<std::string> Others() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename() != "x.mp3")
                names.push_back(e.path().filename().string());
        return names;
    }
    size_t Count(const std::string& text, const std::string& what) const {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

    testsupport::HttpTestServer server_;
    fs::path root_, dir_;
    std::string scratch_;
    std::string target_;
    int runs_ = 0;
    std::shared_ptr<const std::string> a_ = MakeContent(kSize, 21);
    std::shared_ptr<const std::string> b_ = MakeContent(kSize, 22);
};

// The first answer is version A, every later one B: the blocks of B are not spliced after
// A's; the file starts again on B, said in one line, and comes whole.
TEST_F(ChangingFile, AChangeStartsTheFileAgainOnTheNewVersion) {
    using V = VersionedFileOptions::Validators;
    for (V v : {V::kStrongTag, V::kLastModifiedOnly}) {
        SCOPED_TRACE(v == V::kStrongTag ? "strong tag" : "Last-Modified only");
        fs::remove(dir_ / "x.mp3");
        VersionedFileOptions o;
        o.validators = v;
        o.holdFirstUntil = 2;  // block requests come while A's answer is still open
        Serve(ServeVersions(a_, b_, o));
        const Finished f = Get();
        EXPECT_EQ(f.exitCode, 0) << f.err;
        EXPECT_EQ(clitest::ReadFile(dir_ / "x.mp3"), *b_);
        EXPECT_EQ(Count(f.err, "the file on the server changed"), 1u) << f.err;
        EXPECT_TRUE(Others().empty());
    }
}

// Same bytes, a new tag on every answer (mirrors, tokenised addresses): after the second
// change the tags are not trusted, and one connection brings the file in one answer.
TEST_F(ChangingFile, TagsThatChangeWhileTheBytesDoNotStillGiveTheFile) {
    VersionedFileOptions o;
    o.newTagEveryAnswer = true;
    o.holdFirstUntil = 2;
    o.holdMs = 1500;  // the last try, on one connection, is held this long and then goes on
    Serve(ServeVersions(a_, b_, o));
    const Finished f = Get();
    EXPECT_EQ(f.exitCode, 0) << f.err;
    EXPECT_EQ(clitest::ReadFile(dir_ / "x.mp3"), *a_);
    EXPECT_LE(Count(f.err, "anew "), 2u) << f.err;
    EXPECT_TRUE(Others().empty());
}

// Every answer is another file, of another length, and each is cut after 64 KiB: no try,
// the one on a single connection included, can finish one version. Exit 3, nothing left.
TEST_F(ChangingFile, AFileThatNeverHoldsStillFailsHonestly) {
    auto answers = std::make_shared<std::atomic<int>>(0);
    Serve([answers](const testsupport::Request& req, testsupport::Connection& c) {
        const int n = answers->fetch_add(1);
        const auto content = MakeContent(kSize + static_cast<size_t>(n), static_cast<uint32_t>(30 + n));
        size_t from = 0;
        const auto range = req.Header("Range");
        if (range)
            from = std::stoull(range->substr(6));
        std::string head = range ? "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(from) + "-" +
                                       std::to_string(content->size() - 1) + "/" + std::to_string(content->size()) + "\r\n"
                                 : "HTTP/1.1 200 OK\r\n";
        head += "Content-Length: " + std::to_string(content->size() - from) + "\r\nETag: \"" + std::to_string(n) +
                "\"\r\nConnection: close\r\n\r\n";
        if (c.Send(head) && c.Send(std::string_view(*content).substr(from, 64 * 1024)))
            c.Cut();
    });
    const Finished f = Get();
    EXPECT_EQ(f.exitCode, 3) << f.err;
    EXPECT_NE(f.err.find("the file changed on the server during the download"), std::string::npos) << f.err;
    EXPECT_FALSE(fs::exists(dir_ / "x.mp3"));
    EXPECT_TRUE(Others().empty());
}

}  // namespace
