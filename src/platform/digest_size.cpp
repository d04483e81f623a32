/*
 * Maps each digest algorithm to its fixed output length in bytes.
 */
#include "platform/digest.h"

namespace platform {

size_t DigestSize(DigestAlgorithm algorithm) {
    switch (algorithm) {
        case DigestAlgorithm::kMd5:
            return 16;
        case DigestAlgorithm::kSha1:
            return 20;
        case DigestAlgorithm::kSha256:
            return 32;
        case DigestAlgorithm::kSha512:
            return 64;
    }
    // Reached only for a value outside the enum; 0 is never a valid length.
    return 0;
}

}  // namespace platform
