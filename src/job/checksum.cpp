#include "job/checksum.h"

namespace job {
namespace {

using platform::DigestAlgorithm;

constexpr DigestAlgorithm kAlgorithms[] = {DigestAlgorithm::kMd5, DigestAlgorithm::kSha1, DigestAlgorithm::kSha256,
                                           DigestAlgorithm::kSha512};

bool SameNoCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        const char c = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (c != b[i])
            return false;
    }
    return i == a.size() && !b[i];
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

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
    return "";
}

bool ParseChecksum(const std::string& text, engine::StatedDigest* checksum) {
    const size_t eq = text.find('=');
    if (eq == std::string::npos)
        return false;
    const std::string name = text.substr(0, eq);
    const std::string hex = text.substr(eq + 1);
    for (DigestAlgorithm a : kAlgorithms) {
        if (!SameNoCase(name, AlgorithmName(a)))
            continue;
        if (hex.size() != 2 * platform::DigestSize(a))
            return false;
        std::string bytes;
        for (size_t i = 0; i < hex.size(); i += 2) {
            const int hi = HexValue(hex[i]), lo = HexValue(hex[i + 1]);
            if (hi < 0 || lo < 0)
                return false;
            bytes += static_cast<char>(hi * 16 + lo);
        }
        *checksum = engine::StatedDigest{a, std::move(bytes)};
        return true;
    }
    return false;
}

std::optional<engine::StatedDigest> ExpectedDigest(const std::optional<engine::StatedDigest>& users,
                                                   const std::optional<engine::StatedDigest>& servers) {
    return users ? users : servers;
}

std::string DigestMismatch(const engine::StatedDigest& expected, bool fromUser, const std::string& hashed) {
    const std::string name = AlgorithmName(expected.algorithm);
    if (hashed.empty())
        return "the file could not be read back to check its checksum (" + name + ")";
    if (hashed == expected.bytes)
        return std::string();
    return fromUser ? "the file does not match its checksum (" + name + ")"
                    : "the file does not match the digest its server stated (" + name + ")";
}

}  // namespace job
