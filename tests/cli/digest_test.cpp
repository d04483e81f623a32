// The real qzln-get holds a file to the user's checksum or its server's digest: a match
// keeps it, a mismatch leaves nothing behind and exits 4, an unknown algorithm is no check.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <stdlib.h>

#include <filesystem>
#include <set>

#include "run_program.h"
#include "support/http_test_server.h"

namespace fs = std::filesystem;
using clitest::Finished;
using testsupport::HttpTestServer;

namespace {

// Returns the raw digest bytes of content under the OpenSSL digest named by name, for example 32
// bytes for SHA256; the tests then encode them in Base64 or hex, as the headers and checksums
// require.
std::string Digest(const char* name, const std::string& content) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(content.data(), content.size(), out, &n, EVP_get_digestbyname(name), nullptr);
    return std::string(reinterpret_cast<char*>(out), n);
}
std::string Base64(const std::string& bytes) {
    // The buffer is 4 characters per started group of 3 bytes, plus one for the terminating NUL
    // that EVP_EncodeBlock writes: 32 bytes give 4 * 11 + 1 = 45.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    // The returned length excludes the NUL, so 32 bytes end as 44 characters.
    out.resize(static_cast<size_t>(n));
    return out;
}
std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes)
        out += std::string{kDigits[c >> 4], kDigits[c & 15]};
    return out;
}

class Digests : public ::testing::Test {
  protected:
    // Only the scratch folder is made here; the music folder is left to the runs, and every case
    // reads its files from there.
    void SetUp() override {
        char tmpl[] = "/tmp/qzln-digest-XXXXXX";
        root_ = mkdtemp(tmpl);
        dir_ = root_ / "music";
        scratch_ = (root_ / "scratch").string();
        fs::create_directory(scratch_);
    }
    void TearDown() override {
        // The server stops before the folder is removed, so no request is still being served while
        // its files go.
        server_.Stop();
        fs::remove_all(root_);
    }
    std::string Url(const std::string& path) const { return server_.BaseUrl() + path; }
    std::vector<std::string> Args(std::vector<std::string> more) const {
        std::vector<std::string> args{"-d", dir_.string()};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    // Nothing of the file stays: neither the name nor a .part and its record.
    void ExpectNothingOf(const std::string& name) const {
        EXPECT_FALSE(fs::exists(dir_ / name));
        EXPECT_FALSE(fs::exists(dir_ / (name + ".part")));
        EXPECT_FALSE(fs::exists(dir_ / (name + ".part.resume")));
    }

    HttpTestServer server_;
    fs::path root_, dir_;
    std::string scratch_;
};

TEST_F(Digests, ServersDigestsAndUsersChecksums) {
    const auto content = testsupport::MakeContent(300000, 7);
    const auto other = testsupport::MakeContent(300000, 8);
    const std::string sha256 = Base64(Digest("SHA256", *content));
    const std::string wrong256 = Base64(Digest("SHA256", *other));
    // The user's checksums are lower-case hex after an algorithm name, while the server's digests
    // are Base64. usersWrong spells the name in capitals and still counts as a mismatch (exit 4),
    // not a usage error, so the name matches in any case.
    const std::string users = "sha-256=" + Hex(Digest("SHA256", *content));
    const std::string usersWrong = "SHA-256=" + Hex(Digest("SHA256", *other));
    struct Case {
        const char* name;
        std::vector<std::string> headers;
        std::string checksum;  // --checksum, if any
        int exitCode;
        std::string reason;
    } const cases[] = {
        {"repr-digest sha-256", {"Repr-Digest: sha-256=:" + sha256 + ":"}, "", 0, ""},
        {"repr-digest sha-512", {"Repr-Digest: sha-512=:" + Base64(Digest("SHA512", *content)) + ":"}, "", 0, ""},
        {"digest", {"Digest: SHA-256=" + sha256}, "", 0, ""},
        {"content-md5", {"Content-MD5: " + Base64(Digest("MD5", *content))}, "", 0, ""},
        {"unknown algorithm: not checked",
         {"Repr-Digest: sha-384=:" + Base64(Digest("SHA384", *other)) + ":"},
         "",
         0,
         ""},
        {"repr-digest wrong",
         {"Repr-Digest: sha-256=:" + wrong256 + ":"},
         "",
         4,
         "the file does not match the digest its server stated (sha-256)"},
        {"content-md5 wrong",
         {"Content-MD5: " + Base64(Digest("MD5", *other))},
         "",
         4,
         "the file does not match the digest its server stated (md5)"},
        {"the user's checksum wins", {"Repr-Digest: sha-256=:" + wrong256 + ":"}, users, 0, ""},
        {"the user's checksum wrong",
         {"Repr-Digest: sha-256=:" + sha256 + ":"},
         usersWrong,
         4,
         "the file does not match its checksum (sha-256)"},
        {"sha-1 by the user, no digest from the server", {}, "sha-1=" + Hex(Digest("SHA1", *content)), 0, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own name (f0.mp3, f1.mp3, ...) and route, so a file kept by an
        // earlier case cannot affect a later one.
        const std::string name = "f" + std::to_string(n++) + ".mp3";
        testsupport::FileOptions options;
        options.extraHeaders = c.headers;
        server_.Route("/mp3/" + name, testsupport::ServeFile(content, options));
        std::vector<std::string> args = Args({"--json", Url("/mp3/" + name)});
        if (!c.checksum.empty())
            args.push_back("--checksum=" + c.checksum);
        Finished f = clitest::Run(args, scratch_);
        EXPECT_EQ(f.exitCode, c.exitCode) << f.err;
        // On success the JSON record's reason is empty; on failure it is the same text that
        // standard error carries.
        EXPECT_EQ(clitest::JsonField(f.out, "reason"), c.reason) << f.out;
        if (c.exitCode == 0) {
            EXPECT_EQ(clitest::ReadFile(dir_ / name), *content);
        } else {
            EXPECT_NE(f.err.find(c.reason), std::string::npos) << f.err;
            ExpectNothingOf(name);
        }
    }
}

// Several connections at once: the prefix grows in jumps as blocks complete, and the
// digest is still that of the whole file.
TEST_F(Digests, FileOnSeveralConnections) {
    const auto content = testsupport::MakeContent(3 * 1024 * 1024, 9);
    testsupport::FileOptions options;
    // At 1 MiB/s the 3 MiB file would take about three seconds on one connection, which leaves
    // time for the program to open more; the digest still covers the whole file.
    options.bytesPerSecond = 1024 * 1024;
    options.extraHeaders = {"Repr-Digest: sha-512=:" + Base64(Digest("SHA512", *content)) + ":"};
    server_.Route("/mp3/slow.mp3", testsupport::ServeFile(content, options));
    Finished f = clitest::Run(Args({Url("/mp3/slow.mp3")}), scratch_);
    EXPECT_EQ(f.exitCode, 0) << f.err;
    EXPECT_EQ(clitest::ReadFile(dir_ / "slow.mp3"), *content);
    std::set<int> connections;
    for (const auto& r : server_.Requests())
        connections.insert(r.connectionIndex);
    // More than one distinct connection index among the requests shows that the file really came
    // over several connections.
    EXPECT_GT(connections.size(), 1u);
}

// In a list, each address has its own checksum line; the exit status is 4 only when every
// failure is a mismatch.
TEST_F(Digests, ListChecksumsAndTheExitStatus) {
    const auto a = testsupport::MakeContent(20000, 1);
    const auto b = testsupport::MakeContent(20000, 2);
    server_.Route("/mp3/a.mp3", testsupport::ServeFile(a));
    server_.Route("/mp3/b.mp3", testsupport::ServeFile(b));
    // a's list entry carries a's correct MD5, while b's carries a's SHA-256, which cannot match b.
    const std::string good = "  checksum=md5=" + Hex(Digest("MD5", *a)) + "\n";
    const std::string bad = "\tchecksum=sha-256=" + Hex(Digest("SHA256", *a)) + "\n";
    Finished mismatch =
        clitest::Run(Args({"-i", "-"}), scratch_, Url("/mp3/a.mp3") + "\n" + good + Url("/mp3/b.mp3") + "\n" + bad);
    // The only failure is a mismatch, so the status is 4; a.mp3 is kept whole and b.mp3 leaves
    // nothing behind.
    EXPECT_EQ(mismatch.exitCode, 4) << mismatch.err;
    EXPECT_EQ(clitest::ReadFile(dir_ / "a.mp3"), *a);
    ExpectNothingOf("b.mp3");

    fs::remove(dir_ / "a.mp3");
    Finished mixed =
        clitest::Run(Args({"-i", "-"}), scratch_, Url("/mp3/b.mp3") + "\n" + bad + Url("/mp3/missing.mp3") + "\n");
    // A mismatch together with an unrouted address gives two kinds of failure, so the status falls
    // back to 1.
    EXPECT_EQ(mixed.exitCode, 1) << mixed.err;

    // Each must be a usage error (status 2): a SHA-256 digest too short, an unknown algorithm, and
    // one --checksum given for two addresses.
    const std::vector<std::vector<std::string>> usage = {
        {"--checksum=sha-256=abcd", Url("/mp3/a.mp3")},
        {"--checksum=crc32=abcd", Url("/mp3/a.mp3")},
        {"--checksum=md5=" + Hex(Digest("MD5", *a)), Url("/mp3/a.mp3"), Url("/mp3/b.mp3")},
    };
    for (const auto& args : usage) {
        SCOPED_TRACE(args[0]);
        Finished f = clitest::Run(Args(args), scratch_);
        EXPECT_EQ(f.exitCode, 2) << f.err;
    }
    Finished badList = clitest::Run(Args({"-i", "-"}), scratch_, Url("/mp3/a.mp3") + "\n  checksum=md5=00\n");
    EXPECT_EQ(badList.exitCode, 2);
    EXPECT_NE(badList.err.find("standard input, line 2: "), std::string::npos) << badList.err;
}

// OpenSSL is loaded only when a run needs it: a digest needs libcrypto, https libssl too.
TEST_F(Digests, TheTlsLibraryIsLoadedOnlyWhenNeeded) {
    const auto content = testsupport::MakeContent(20000, 3);
    testsupport::FileOptions options;
    options.extraHeaders = {"Repr-Digest: sha-256=:" + Base64(Digest("SHA256", *content)) + ":"};
    server_.Route("/mp3/plain.mp3", testsupport::ServeFile(content));
    server_.Route("/mp3/digest.mp3", testsupport::ServeFile(content, options));
    // The dynamic linker names every library it loads, linked or opened later.
    setenv("LD_DEBUG", "files", 1);
    Finished plain = clitest::Run(Args({Url("/mp3/plain.mp3")}), scratch_);
    Finished digest = clitest::Run(Args({Url("/mp3/digest.mp3")}), scratch_);
    unsetenv("LD_DEBUG");
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(digest.exitCode, 0);
    // A plain http download loads neither library; a download with a server digest loads libcrypto
    // but not libssl.
    EXPECT_EQ(plain.err.find("libssl.so"), std::string::npos);
    EXPECT_EQ(plain.err.find("libcrypto.so"), std::string::npos);
    EXPECT_NE(digest.err.find("libcrypto.so"), std::string::npos);
    EXPECT_EQ(digest.err.find("libssl.so"), std::string::npos);
}

}  // namespace
