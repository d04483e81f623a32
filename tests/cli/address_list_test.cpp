// The input list of addresses, and the option lines under them.
#include "cli/address_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/messages.h"

namespace {

// Parses text under the file name "list" and keeps only each entry's address; a failed parse fails
// the test and prints the error text.
std::vector<std::string> Addresses(const std::string& text) {
    std::vector<cli::ListEntry> entries;
    std::string error;
    EXPECT_TRUE(cli::EntriesFromText(text, "list", &entries, &error)) << error;
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(e.address);
    return out;
}

TEST(AddressList, SkipsMarkCommentsAndBlankLines) {
    // The leading mark bytes, CRLF endings, empty and whitespace-only lines, and comment lines
    // (indented or not) yield no entry, trailing spaces are trimmed, and the last address needs no
    // final newline.
    EXPECT_EQ(Addresses("\xEF\xBB\xBFhttp://a/1\r\n\r\n  # not this\n#nor this\n \t\nhttp://a/2  \nhttp://a/3"),
              (std::vector<std::string>{"http://a/1", "http://a/2", "http://a/3"}));
    // Empty text still parses successfully, with zero entries.
    EXPECT_TRUE(Addresses("").empty());
    // An indented address stays an address, one with "=" in its query too.
    EXPECT_EQ(Addresses("http://a/1\n  http://a/2?x=1\n\twww.a.com/play?id=3"),
              (std::vector<std::string>{"http://a/1", "http://a/2?x=1", "www.a.com/play?id=3"}));
}

// An indented checksum=ALGO=HEX line attaches to the nearest address above it, even across a CRLF,
// a blank line and a comment, and the algorithm name matches in any case (sha-256, MD5).
TEST(AddressList, ChecksumLinesBelongToTheAddressAbove) {
    const std::string sha256 = "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824";
    std::vector<cli::ListEntry> entries;
    std::string error;
    ASSERT_TRUE(cli::EntriesFromText("http://a/1\n  checksum=sha-256=" + sha256 +
                                         "\r\nhttp://a/2\n\n# note\n\tchecksum=MD5=5d41402abc4b2a76b9719d911017c592\n",
                                     "list", &entries, &error))
        << error;
    // Two entries, not four: option lines add none of their own.
    ASSERT_EQ(entries.size(), 2u);
    ASSERT_TRUE(entries[0].checksum);
    EXPECT_EQ(entries[0].checksum->algorithm, platform::DigestAlgorithm::kSha256);
    ASSERT_TRUE(entries[1].checksum);
    EXPECT_EQ(entries[1].checksum->algorithm, platform::DigestAlgorithm::kMd5);

    cli::SetLanguage(cli::Language::kEnglish);
    struct Bad {
        std::string text, error;
    } const bad[] = {
        {"  checksum=sha-256=" + sha256 + "\nhttp://a/1",
         "tracks.txt, line 1: an option line needs an address above it"},
        {"http://a/1\n  out=x.mp3",
         "tracks.txt, line 2: unknown option \"out\" under an address (only "
         "checksum=ALGO=HEX)"},
        {"http://a/1\n\n  checksum=sha-256=abc",
         "tracks.txt, line 3: checksum takes ALGO=HEX: md5, sha-1, sha-256 or "
         "sha-512, then the whole digest in hexadecimal, not \"sha-256=abc\""},
    };
    // entries and error are reused across cases; only the return value and the error text are
    // checked, not what entries holds after a failure.
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.text);
        EXPECT_FALSE(cli::EntriesFromText(b.text, "tracks.txt", &entries, &error));
        EXPECT_EQ(error, b.error);
    }
}

}  // namespace
