// The digests a server states: the three fields' parsers as tables, and the answer head
// that picks among them.
#include "engine/content_digest.h"

#include <gtest/gtest.h>

#include "engine/response_head.h"

namespace engine {
namespace {

using platform::DigestAlgorithm;

// The digests of "hello", base64 and as bytes (from the hex).
constexpr char kSha256B64[] = "LPJNul+wow4m6DsqxbninhsWHlwfp0JecwQzYpOLmCQ=";
constexpr char kSha512B64[] =
    "m3HSJL1i83hdltRq0+o9czGb+8KJDKra4t/3JRlnPKcjI8PZm6XBHXx6zG4UuMXaDEZjR1wuXDre9G9zvN7AQw==";
constexpr char kMd5B64[] = "XUFAKrxLKna5cZ2REBfFkg==";
constexpr char kSha1B64[] = "qvTGHdzF6KLavt4PO0gs2a6pQ00=";

// Two hex digits make one byte; a trailing odd digit is dropped, and std::stoi throws on a pair
// that is not hex.
std::string Bytes(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}
// Each raw digest must match what the parsers decode from the base64 constant of the same name.
const std::string kSha256 = Bytes("2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824");
const std::string kSha512 = Bytes(
    "9b71d224bd62f3785d96d46ad3ea3d73319bfbc2890caadae2dff72519673ca72323c3d99ba5c11d7c7acc6e14b8c5da0c4663475c2e5c3a"
    "def46f73bcdec043");
const std::string kMd5 = Bytes("5d41402abc4b2a76b9719d911017c592");
const std::string kSha1 = Bytes("aaf4c61ddcc5e8a2dabede0f3b482cd9aea9434d");

struct Case {
    const char* name;
    std::string field;
    // std::nullopt means the parser must reject the field.
    std::optional<StatedDigest> expected;
};

// The parser comes in as a function pointer, so FromReprDigest, FromDigest and FromContentMd5
// share one table style; the field goes into the failure message to show the whole input.
void CheckAll(const std::vector<Case>& cases, std::optional<StatedDigest> (*parse)(std::string_view)) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse(c.field), c.expected) << c.field;
    }
}

// These are std::string copies, so the cases can join them with +.
const std::string s256 = kSha256B64;
const std::string s512 = kSha512B64;

// Structured-field syntax, with lower-case keys, bytes between colons and parameters after
// semicolons. As the cases show, the stronger known algorithm wins, unknown members of any value
// kind are skipped, padding is optional, and a key given twice keeps its last value. Any syntax
// error rejects the whole field, as does a value whose length does not fit its algorithm.
TEST(ContentDigest, ReprDigest) {
    const StatedDigest sha256{DigestAlgorithm::kSha256, kSha256};
    const StatedDigest sha512{DigestAlgorithm::kSha512, kSha512};
    CheckAll(
        {
            {"sha-256", "sha-256=:" + s256 + ":", sha256},
            {"sha-512", "sha-512=:" + s512 + ":", sha512},
            {"the stronger of two", "sha-256=:" + s256 + ":, sha-512=:" + s512 + ":", sha512},
            {"blanks and a tab around the comma", "  sha-256=:" + s256 + ":  ,\tunixsum=:AAAA:", sha256},
            {"with parameters", "sha-256=:" + s256 + ":;a=1;b=?0", sha256},
            {"unknown keys of every kind beside it",
             "md5=:" + std::string(kMd5B64) +
                 ":, x=\"s\\\"q\", y=(1 2 :AA==:);p, z=tok/1, w=?1, v=-1.5, u, sha-256=:" + s256 + ":",
             sha256},
            {"without padding", "sha-256=:" + s256.substr(0, s256.size() - 1) + ":", sha256},
            {"the last of a key given twice", "sha-256=:AAAA:, sha-256=:" + s256 + ":", sha256},
            {"empty", "", std::nullopt},
            {"unknown algorithms alone", "sha-384=:AAAA:, md5=:" + std::string(kMd5B64) + ":", std::nullopt},
            {"upper case key is not a key", "SHA-256=:" + s256 + ":", std::nullopt},
            {"a token, not bytes", "sha-256=abc", std::nullopt},
            {"wrong length", "sha-256=:" + s512 + ":", std::nullopt},
            {"bad base64", "sha-256=:%%%%:", std::nullopt},
            {"unterminated bytes", "sha-256=:" + s256, std::nullopt},
            {"trailing comma", "sha-256=:" + s256 + ":,", std::nullopt},
            {"garbage after the member", "sha-256=:" + s256 + ": x", std::nullopt},
            {"RFC 3230 syntax", "SHA-256=" + s256, std::nullopt},
        },
        FromReprDigest);
}

TEST(ContentDigest, LegacyDigestAndContentMd5) {
    const StatedDigest md5{DigestAlgorithm::kMd5, kMd5};
    // The legacy syntax is name=base64 with names in any case, and SHA stands for SHA-1; the
    // stronger known algorithm wins, and a name without a value rejects the field.
    CheckAll(
        {
            {"SHA-256", "SHA-256=" + s256, StatedDigest{DigestAlgorithm::kSha256, kSha256}},
            {"any case", "sha-512=" + s512, StatedDigest{DigestAlgorithm::kSha512, kSha512}},
            {"SHA is SHA-1", "SHA=" + std::string(kSha1B64), StatedDigest{DigestAlgorithm::kSha1, kSha1}},
            {"the stronger of two", "MD5=" + std::string(kMd5B64) + ", SHA-256=" + s256,
             StatedDigest{DigestAlgorithm::kSha256, kSha256}},
            {"an unknown one beside", "UNIXsum=30637, MD5=" + std::string(kMd5B64), md5},
            {"unknown alone", "UNIXsum=30637", std::nullopt},
            {"wrong length", "SHA-256=" + std::string(kMd5B64), std::nullopt},
            {"no value", "SHA-256", std::nullopt},
        },
        FromDigest);
    // Content-MD5 is bare base64 with surrounding blanks trimmed; anything that does not decode to
    // an MD5's length is rejected.
    CheckAll(
        {
            {"md5", kMd5B64, md5},
            {"blanks", std::string(" ") + kMd5B64 + " ", md5},
            {"wrong length", kSha1B64, std::nullopt},
            {"not base64", "5d41402abc4b2a76b9719d911017c592", std::nullopt},
        },
        FromContentMd5);
}

TEST(ContentDigest, Base64) {
    struct B64 {
        std::string text;
        bool ok;
        std::string bytes;
    } const cases[] = {
        {"", true, ""},        {"Zg==", true, "f"},      {"Zm8=", true, "fo"},
        {"Zm9v", true, "foo"}, {"Zm9vYg", true, "foob"}, {"+/8=", true, "\xfb\xff"},
        {"Z", false, ""},      {"Zm 9v", false, ""},     {"Zm-_", false, ""},
    };
    for (const B64& c : cases) {
        SCOPED_TRACE(c.text);
        std::string bytes;
        EXPECT_EQ(DecodeBase64(c.text, &bytes), c.ok);
        // The output is compared only on success, since a failed decode leaves it unspecified
        // here.
        if (c.ok) {
            EXPECT_EQ(bytes, c.bytes);
        }
    }
}

// The head's pick: Repr-Digest first, then Digest, then a Content-MD5 of the whole file only.
TEST(ContentDigest, TheAnswerHeadsPick) {
    const StatedDigest sha256{DigestAlgorithm::kSha256, kSha256};
    const StatedDigest md5{DigestAlgorithm::kMd5, kMd5};
    const std::string cmd5 = std::string("Content-MD5: ") + kMd5B64 + "\r\n";
    // Header names match in any case, and repeated Repr-Digest lines are read together, so an
    // unknown member on the first line does not hide the second line's sha-256. A 206 takes
    // Content-MD5 only when Content-Range covers every byte: 0-4 of 5 does, and 0-3 of 5 does not.
    const std::vector<Case> cases = {
        {"repr-digest over digest",
         "HTTP/1.1 200 OK\r\nDigest: MD5=" + std::string(kMd5B64) + "\r\nRepr-Digest: sha-256=:" + s256 + ":\r\n\r\n",
         sha256},
        {"repr-digest on two lines",
         "HTTP/1.1 200 OK\r\nrepr-digest: unixsum=:AA==:\r\nrepr-digest: sha-256=:" + s256 + ":\r\n\r\n", sha256},
        {"repr-digest of unknown kinds: digest",
         "HTTP/1.1 200 OK\r\nRepr-Digest: sha-384=:AA==:\r\n" + cmd5 + "Digest: MD5=" + std::string(kMd5B64) +
             "\r\n\r\n",
         md5},
        {"content-md5 of a 200", "HTTP/1.1 200 OK\r\n" + cmd5 + "\r\n", md5},
        {"content-md5 of a 206 of it all", "HTTP/1.1 206 Partial\r\nContent-Range: bytes 0-4/5\r\n" + cmd5 + "\r\n",
         md5},
        {"content-md5 of a part", "HTTP/1.1 206 Partial\r\nContent-Range: bytes 0-3/5\r\n" + cmd5 + "\r\n",
         std::nullopt},
        {"none", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResponseHead h;
        // The whole head must be consumed and parsed to kDone; otherwise the digest would be read
        // from a head cut short.
        ASSERT_EQ(h.Feed(c.field.data(), c.field.size()), c.field.size());
        ASSERT_EQ(h.state(), ResponseHead::State::kDone);
        EXPECT_EQ(h.statedDigest(), c.expected);
    }
}

}  // namespace
}  // namespace engine
