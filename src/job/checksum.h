// The checksum a user gives for a file (--checksum=ALGO=HEX, and the same in a list) and
// the check of a finished download against it or against the digest its server stated.
#pragma once

#include <optional>
#include <string>

#include "engine/content_digest.h"
#include "platform/digest.h"

namespace job {

// "sha-256=HEX": the algorithm by the name aria2 gives it (md5, sha-1, sha-256, sha-512; any
// case), then the digest in hexadecimal digits of its full length. False for anything else.
bool ParseChecksum(const std::string& text, engine::StatedDigest* checksum);

// The algorithm's name as the user writes it ("sha-256").
const char* AlgorithmName(platform::DigestAlgorithm algorithm);

// What a complete file is held to: the user's checksum wins over the server's digest.
std::optional<engine::StatedDigest> ExpectedDigest(const std::optional<engine::StatedDigest>& users,
                                                   const std::optional<engine::StatedDigest>& servers);

// Why a finished file fails its check, in the shared layer's English; empty when it passes.
// `hashed` is the digest of the file's bytes (empty when they could not be read back).
std::string DigestMismatch(const engine::StatedDigest& expected, bool fromUser, const std::string& hashed);

}  // namespace job
