// OpenSSL's EVP digests over libcrypto loaded at the first use (openssl_library.h).
#include "platform/digest.h"

#include "platform/posix/openssl_library.h"

namespace platform {
namespace {

// Maps the enum to the name that EVP_MD_fetch takes; the return after the switch covers a value
// outside the listed cases and falls back to SHA256.
const char* AlgorithmName(DigestAlgorithm a) {
    switch (a) {
        case DigestAlgorithm::kMd5:
            return "MD5";
        case DigestAlgorithm::kSha1:
            return "SHA1";
        case DigestAlgorithm::kSha256:
            return "SHA256";
        case DigestAlgorithm::kSha512:
            return "SHA512";
    }
    return "SHA256";
}

}  // namespace

// Holds the library table, the fetched digest and the running context; a null ctx is the one
// failure state that ok, Update and Finish test.
struct Hasher::Impl {
    const CryptoLibrary* lib = nullptr;
    EVP_MD* md = nullptr;
    EVP_MD_CTX* ctx = nullptr;
};

Hasher::Hasher(DigestAlgorithm algorithm) : impl_(std::make_unique<Impl>()) {
    Impl& h = *impl_;
    h.lib = Crypto();
    if (!h.lib)
        return;
    // Fetched explicitly: the implicit fetch of EVP_sha256() and the like is repeated per call.
    h.md = h.lib->EVP_MD_fetch(nullptr, AlgorithmName(algorithm), nullptr);
    // A context is made only after a successful fetch; if init then fails, the context is freed
    // and nulled so ok() reports false.
    h.ctx = h.md ? h.lib->EVP_MD_CTX_new() : nullptr;
    if (h.ctx && h.lib->EVP_DigestInit_ex(h.ctx, h.md, nullptr) != 1) {
        h.lib->EVP_MD_CTX_free(h.ctx);
        h.ctx = nullptr;
    }
}

// md is kept until here rather than freed in Finish, so it is released once, whatever path ctx
// took.
Hasher::~Hasher() {
    Impl& h = *impl_;
    if (h.ctx)
        h.lib->EVP_MD_CTX_free(h.ctx);
    if (h.md)
        h.lib->EVP_MD_free(h.md);
}

bool Hasher::ok() const {
    return impl_->ctx != nullptr;
}

void Hasher::Update(const char* data, size_t size) {
    Impl& h = *impl_;
    // A failed update drops the context, so later Update calls do nothing and Finish returns an
    // empty string.
    if (h.ctx && h.lib->EVP_DigestUpdate(h.ctx, data, size) != 1) {
        h.lib->EVP_MD_CTX_free(h.ctx);
        h.ctx = nullptr;
    }
}

std::string Hasher::Finish() {
    Impl& h = *impl_;
    if (!h.ctx)
        return {};
    // Sized for the largest digest and then cut to the n bytes written; SHA256 leaves 32.
    std::string out(EVP_MAX_MD_SIZE, '\0');
    unsigned int n = 0;
    const bool done = h.lib->EVP_DigestFinal_ex(h.ctx, reinterpret_cast<unsigned char*>(out.data()), &n) == 1;
    // The context is freed whether or not the final step worked, so a second Finish returns empty.
    h.lib->EVP_MD_CTX_free(h.ctx);
    h.ctx = nullptr;
    if (!done)
        return {};
    out.resize(n);
    return out;
}

}  // namespace platform
