// CNG's hash providers: opened once per algorithm for the process, a hash object per file.
#include <windows.h>

#include <bcrypt.h>

#include <mutex>
#include <vector>

#include "platform/digest.h"

namespace platform {
namespace {

LPCWSTR AlgorithmId(DigestAlgorithm a) {
    switch (a) {
        case DigestAlgorithm::kMd5:
            return BCRYPT_MD5_ALGORITHM;
        case DigestAlgorithm::kSha1:
            return BCRYPT_SHA1_ALGORITHM;
        case DigestAlgorithm::kSha256:
            return BCRYPT_SHA256_ALGORITHM;
        case DigestAlgorithm::kSha512:
            return BCRYPT_SHA512_ALGORITHM;
    }
    return BCRYPT_SHA256_ALGORITHM;
}

// The provider of each algorithm, opened at its first use and kept: opening one is costly.
BCRYPT_ALG_HANDLE Provider(DigestAlgorithm a) {
    static std::mutex mutex;
    static BCRYPT_ALG_HANDLE providers[4] = {};
    std::lock_guard lock(mutex);
    BCRYPT_ALG_HANDLE& p = providers[static_cast<int>(a)];
    if (!p && BCryptOpenAlgorithmProvider(&p, AlgorithmId(a), nullptr, 0) < 0)
        p = nullptr;
    return p;
}

}  // namespace

struct Hasher::Impl {
    DigestAlgorithm algorithm;
    BCRYPT_HASH_HANDLE hash = nullptr;
};

Hasher::Hasher(DigestAlgorithm algorithm) : impl_(std::make_unique<Impl>()) {
    impl_->algorithm = algorithm;
    // The object's memory is the provider's own (Windows 7 and later).
    if (BCRYPT_ALG_HANDLE p = Provider(algorithm);
        p && BCryptCreateHash(p, &impl_->hash, nullptr, 0, nullptr, 0, 0) < 0)
        impl_->hash = nullptr;
}

Hasher::~Hasher() {
    if (impl_->hash)
        BCryptDestroyHash(impl_->hash);
}

bool Hasher::ok() const {
    return impl_->hash != nullptr;
}

void Hasher::Update(const char* data, size_t size) {
    while (impl_->hash && size > 0) {
        const ULONG n = size > (1u << 30) ? (1u << 30) : static_cast<ULONG>(size);
        if (BCryptHashData(impl_->hash, reinterpret_cast<PUCHAR>(const_cast<char*>(data)), n, 0) < 0) {
            BCryptDestroyHash(impl_->hash);
            impl_->hash = nullptr;
        }
        data += n;
        size -= n;
    }
}

std::string Hasher::Finish() {
    if (!impl_->hash)
        return {};
    std::string out(DigestSize(impl_->algorithm), '\0');
    const bool done =
        BCryptFinishHash(impl_->hash, reinterpret_cast<PUCHAR>(out.data()), static_cast<ULONG>(out.size()), 0) >= 0;
    BCryptDestroyHash(impl_->hash);
    impl_->hash = nullptr;
    return done ? out : std::string();
}

}  // namespace platform
