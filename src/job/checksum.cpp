/*
 * Parses a user's "ALGO=HEX" checksum into a StatedDigest by matching names from AlgorithmName,
 * and chooses the digest a file is held to. It also words the outcome of comparing that digest
 * with the digest of the file's bytes.
 */
#include "job/checksum.h"
#include "platform/ascii.h"

namespace job {
namespace {

using platform::DigestAlgorithm;

// ParseChecksum tries these in order, and a name matches at most one of them.
constexpr DigestAlgorithm kAlgorithms[] = {DigestAlgorithm::kMd5, DigestAlgorithm::kSha1, DigestAlgorithm::kSha256,
                                           DigestAlgorithm::kSha512};

}  // namespace

const char* AlgorithmName(DigestAlgorithm algorithm) {
    switch (algorithm) {
        case DigestAlgorithm::kMd5:
            return "md5";
        case DigestAlgorithm::kSha1:
            return "sha-1";
        case DigestAlgorithm::kSha256:
            return "sha-256";
        case DigestAlgorithm::kSha512:
            return "sha-512";
    }
    // Reached only for a value outside the four listed cases.
    return "";
}

bool ParseChecksum(const std::string& text, engine::StatedDigest* checksum) {
    // The first "=" splits name from digits, so a digit part holding "=" fails the hex check.
    const size_t eq = text.find('=');
    if (eq == std::string::npos)
        return false;
    const std::string name = text.substr(0, eq);
    const std::string hex = text.substr(eq + 1);
    for (DigestAlgorithm a : kAlgorithms) {
        if (!platform::EqualNoCase(name, AlgorithmName(a)))
            continue;
        // The length must be exact: sha-256 is 32 bytes, so it needs 64 hex digits.
        if (hex.size() != 2 * platform::DigestSize(a))
            return false;
        std::string bytes;
        for (size_t i = 0; i < hex.size(); i += 2) {
            const int hi = platform::HexDigitValue(hex[i]), lo = platform::HexDigitValue(hex[i + 1]);
            if (hi < 0 || lo < 0)
                return false;
            // Each pair gives one byte: "f0" gives 15 * 16 + 0 = 240.
            bytes += static_cast<char>(hi * 16 + lo);
        }
        *checksum = engine::StatedDigest{a, std::move(bytes)};
        return true;
    }
    return false;
}

std::optional<engine::StatedDigest> ExpectedDigest(const std::optional<engine::StatedDigest>& users,
                                                   const std::optional<engine::StatedDigest>& servers) {
    // The user's checksum is used when present, and the server's digest otherwise; both may be
    // absent.
    return users ? users : servers;
}

std::string DigestMismatch(const engine::StatedDigest& expected, bool fromUser, const std::string& hashed) {
    const std::string name = AlgorithmName(expected.algorithm);
    // An empty digest means the file could not be read, which is checked before comparing so that
    // it is not reported as a mismatch.
    if (hashed.empty())
        return "the file could not be read back to check its checksum (" + name + ")";
    if (hashed == expected.bytes)
        return std::string();
    // The wording names whose digest failed, the user's or the server's.
    return fromUser ? "the file does not match its checksum (" + name + ")"
                    : "the file does not match the digest its server stated (" + name + ")";
}

}  // namespace job
