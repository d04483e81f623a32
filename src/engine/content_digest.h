// The digest of the whole file that a server states in its answer, for the check of the
// finished download: Repr-Digest (RFC 9530, a structured field dictionary, RFC 8941), the
// older Digest (RFC 3230) and Content-MD5 (RFC 1864). Pure logic, safe on any input.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/digest.h"

namespace engine {

struct StatedDigest {
    platform::DigestAlgorithm algorithm = platform::DigestAlgorithm::kSha256;
    std::string bytes;  // the digest itself, of DigestSize(algorithm) bytes
    bool operator==(const StatedDigest& o) const { return algorithm == o.algorithm && bytes == o.bytes; }
};

// The strongest digest of an algorithm this program checks, from each field's value (the
// field lines of one name joined with ", "). Nothing when the field offers none: absent,
// malformed, only algorithms unknown here, or a value of the wrong length.
std::optional<StatedDigest> FromReprDigest(std::string_view field);
std::optional<StatedDigest> FromDigest(std::string_view field);
std::optional<StatedDigest> FromContentMd5(std::string_view field);

// Standard base64 (RFC 4648 section 4); the padding may be left out. False on anything else.
bool DecodeBase64(std::string_view text, std::string* bytes);

}  // namespace engine
