// Message digests of a file's bytes, for the checksums a user asks for and the digests a
// server states: OpenSSL's EVP natively (it uses the processor's SHA instructions), CNG
// (BCrypt) on Windows. Used by one thread at a time.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace platform {

enum class DigestAlgorithm { kMd5, kSha1, kSha256, kSha512 };

// The digest's length in bytes.
size_t DigestSize(DigestAlgorithm algorithm);

class Hasher {
  public:
    explicit Hasher(DigestAlgorithm algorithm);
    ~Hasher();
    Hasher(const Hasher&) = delete;
    Hasher& operator=(const Hasher&) = delete;

    // False when the system's library could not give this algorithm; Update and Finish
    // then do nothing and give nothing.
    bool ok() const;
    void Update(const char* data, size_t size);
    // The digest's bytes; empty when the hasher is not ok. Once only.
    std::string Finish();

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
