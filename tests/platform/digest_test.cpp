// The system's digests against the published test vectors (FIPS 180 examples, RFC 1321
// appendix A.5), whole and fed in pieces, and a file read back at offsets.
#include "platform/digest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/file_reader.h"

namespace {

using platform::DigestAlgorithm;

// Lowercase hex of raw bytes, high nibble first, two digits a byte: byte 0xAB gives "ab". Reading
// through unsigned char keeps bytes above 0x7F from shifting to a negative index.
std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// Fed in pieces of `piece` bytes (0: at once).
std::string HexDigest(DigestAlgorithm a, const std::string& input, size_t piece = 0) {
    platform::Hasher h(a);
    // EXPECT, not ASSERT: a hasher that failed to start is reported, but the digest is still taken
    // and compared.
    EXPECT_TRUE(h.ok());
    if (piece == 0) {
        h.Update(input.data(), input.size());
    } else {
        // The last piece takes what is left: 10 bytes in pieces of 7 are fed as 7, then 3.
        for (size_t at = 0; at < input.size(); at += piece)
            h.Update(input.data() + at, std::min(piece, input.size() - at));
    }
    const std::string d = h.Finish();
    // The raw digest must have the algorithm's size, e.g. 32 bytes for SHA-256, which Hex then
    // turns into 64 digits.
    EXPECT_EQ(d.size(), platform::DigestSize(a));
    return Hex(d);
}

TEST(Digest, PublishedVectors) {
    const std::string abc = "abc";
    const std::string two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    const std::string million(1000000, 'a');
    struct Case {
        DigestAlgorithm algorithm;
        std::string input, hex;
    } const cases[] = {
        // RFC 1321, A.5.
        {DigestAlgorithm::kMd5, "", "d41d8cd98f00b204e9800998ecf8427e"},
        {DigestAlgorithm::kMd5, "a", "0cc175b9c0f1b6a831c399e269772661"},
        {DigestAlgorithm::kMd5, abc, "900150983cd24fb0d6963f7d28e17f72"},
        {DigestAlgorithm::kMd5, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {DigestAlgorithm::kMd5, "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        // FIPS 180-2 examples.
        {DigestAlgorithm::kSha1, abc, "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {DigestAlgorithm::kSha1, two, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {DigestAlgorithm::kSha1, million, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        {DigestAlgorithm::kSha256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {DigestAlgorithm::kSha256, abc, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {DigestAlgorithm::kSha256, two, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {DigestAlgorithm::kSha256, million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {DigestAlgorithm::kSha512, abc,
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce"
         "8"
         "0e2a9ac94fa54ca49f"},
        {DigestAlgorithm::kSha512, million,
         "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce577c31beb009c5c2c49a"
         "a"
         "2e4eadb217ad8cc09b"},
    };
    for (const Case& c : cases) {
        // The trace shows the algorithm as its enum number and only the input's length, since the
        // million-byte input is too long to print.
        SCOPED_TRACE(std::to_string(static_cast<int>(c.algorithm)) + " of " + std::to_string(c.input.size()) +
                     " bytes");
        EXPECT_EQ(HexDigest(c.algorithm, c.input), c.hex);
        // Pieces that cut the blocks anywhere give the same digest.
        for (size_t piece : {1u, 7u, 64u, 1000u}) {
            // Feeding the million-byte input 1 or 7 bytes at a time is skipped to keep the run
            // short. Pieces of 64 and 1000 bytes still end both on and off block boundaries.
            if (c.input.size() < 100000 || piece >= 64) {
                EXPECT_EQ(HexDigest(c.algorithm, c.input, piece), c.hex) << piece;
            }
        }
    }
}

TEST(Digest, ReaderReadsAtOffsetsAndSeesTheEnd) {
    // A fixed name in the temp directory: the file is written fresh each run and removed at the
    // end.
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "qzln-digest-reader.bin";
    FILE* f = std::fopen(path.string().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Ten bytes, so the reads below can cover a read inside the file, a short read and a read at
    // the very end.
    std::fputs("0123456789", f);
    std::fclose(f);
    std::unique_ptr<platform::FileReader> reader;
    ASSERT_TRUE(platform::OpenFileReader(path.string(), &reader));
    char buffer[16];
    size_t got = 0;
    ASSERT_TRUE(reader->ReadAt(3, buffer, 4, &got));
    EXPECT_EQ(std::string(buffer, got), "3456");
    // Asking for 16 bytes at offset 8 succeeds; got reports the 2 bytes that exist.
    ASSERT_TRUE(reader->ReadAt(8, buffer, sizeof buffer, &got));
    EXPECT_EQ(std::string(buffer, got), "89");
    // At exactly the end the read still succeeds, with zero bytes.
    ASSERT_TRUE(reader->ReadAt(10, buffer, sizeof buffer, &got));
    EXPECT_EQ(got, 0u);
    // The reader is released first so the file is closed before it is removed; afterwards opening
    // the missing path must fail.
    reader.reset();
    std::filesystem::remove(path);
    EXPECT_FALSE(platform::OpenFileReader(path.string(), &reader));
}

}  // namespace
