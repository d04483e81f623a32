// The user's checksum as written, which digest a file is held to, and the verdict; and the
// hasher that follows a file as it grows.
#include "job/checksum.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "job/prefix_hasher.h"

namespace job {
namespace {

using platform::DigestAlgorithm;

TEST(Checksum, ParsesAriaNamesAndWholeHexDigests) {
    const std::string md5 = "5d41402abc4b2a76b9719d911017c592";
    const std::string sha256 = "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824";
    struct Case {
        std::string text;
        bool ok;
        DigestAlgorithm algorithm;
    } const cases[] = {
        {"md5=" + md5, true, DigestAlgorithm::kMd5},
        {"MD5=" + md5, true, DigestAlgorithm::kMd5},
        {"sha-1=aaf4c61ddcc5e8a2dabede0f3b482cd9aea9434d", true, DigestAlgorithm::kSha1},
        {"sha-256=" + sha256, true, DigestAlgorithm::kSha256},
        {"SHA-256=2CF24DBA5FB0A30E26E83B2AC5B9E29E1B161E5C1FA7425E73043362938B9824", true, DigestAlgorithm::kSha256},
        {"sha-512=" + sha256 + sha256, true, DigestAlgorithm::kSha512},
        {"sha256=" + sha256, false, {}},             // not aria2's name
        {"sha-384=" + sha256, false, {}},            // not one of ours
        {"sha-256=" + sha256.substr(2), false, {}},  // short
        {"sha-256=" + sha256 + "00", false, {}},     // long
        {"sha-256=" + sha256.substr(1) + "g", false, {}},
        {"sha-256", false, {}},
        {"=" + sha256, false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        engine::StatedDigest d;
        ASSERT_EQ(ParseChecksum(c.text, &d), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(d.algorithm, c.algorithm);
        EXPECT_EQ(d.bytes.size(), platform::DigestSize(c.algorithm));
    }
    engine::StatedDigest d;
    ASSERT_TRUE(ParseChecksum("md5=" + md5, &d));
    EXPECT_EQ(d.bytes.substr(0, 2), "\x5d\x41");
}

TEST(Checksum, TheUsersWinsAndTheVerdictNamesWhose) {
    const engine::StatedDigest users{DigestAlgorithm::kSha256, std::string(32, 'u')};
    const engine::StatedDigest servers{DigestAlgorithm::kMd5, std::string(16, 's')};
    EXPECT_EQ(ExpectedDigest(users, servers), users);
    EXPECT_EQ(ExpectedDigest(std::nullopt, servers), servers);
    EXPECT_EQ(ExpectedDigest(std::nullopt, std::nullopt), std::nullopt);

    EXPECT_EQ(DigestMismatch(users, true, users.bytes), "");
    EXPECT_EQ(DigestMismatch(users, true, std::string(32, 'x')), "the file does not match its checksum (sha-256)");
    EXPECT_EQ(DigestMismatch(servers, false, std::string(16, 'x')),
              "the file does not match the digest its server stated (md5)");
    EXPECT_EQ(DigestMismatch(servers, false, ""), "the file could not be read back to check its checksum (md5)");
}

// The file grows in steps, the hasher is woken after each; its digest is that of the whole.
TEST(PrefixHasher, FollowsTheGrowingPrefixAndFinishesTheTail) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "qzln-prefix-hasher.bin";
    std::string content;
    for (int i = 0; i < 700000; ++i)
        content += static_cast<char>(i * 7 + i / 251);
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(content.data(), 0);

    {
        std::atomic<int64_t> prefix{0};
        PrefixHasher hasher(path.string(), DigestAlgorithm::kSha256, [&] { return prefix.load(); });
        const size_t steps[] = {1, 65536, 300000, 600000};
        size_t written = 0;
        for (size_t upTo : steps) {
            std::ofstream(path, std::ios::binary | std::ios::app)
                .write(content.data() + written, static_cast<std::streamsize>(upTo - written));
            written = upTo;
            prefix.store(static_cast<int64_t>(written));
            hasher.Wake();
        }
        // The rest is in the file, but the prefix does not say so: Finish reads it.
        std::ofstream(path, std::ios::binary | std::ios::app)
            .write(content.data() + written, static_cast<std::streamsize>(content.size() - written));
        const std::string digest = hasher.Finish(static_cast<int64_t>(content.size()));
        EXPECT_EQ(hasher.Hashed(), static_cast<int64_t>(content.size()));

        platform::Hasher once(DigestAlgorithm::kSha256);
        once.Update(content.data(), content.size());
        EXPECT_EQ(digest, once.Finish());
    }

    // A file shorter than the length it should have gives no digest.
    {
        PrefixHasher shorter(path.string(), DigestAlgorithm::kSha256, [] { return int64_t{0}; });
        EXPECT_EQ(shorter.Finish(static_cast<int64_t>(content.size()) + 1), "");
    }
    // Every reader has let go of it: on Windows a file still open is only marked for deletion.
    std::filesystem::remove(path);
    PrefixHasher missing(path.string(), DigestAlgorithm::kMd5, [] { return int64_t{0}; });
    EXPECT_EQ(missing.Finish(0), "");
}

}  // namespace
}  // namespace job
