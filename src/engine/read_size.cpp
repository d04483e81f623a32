/*
 * Doubles the read size after a full read, capped at max(base, most).
 */
#include "engine/read_size.h"

#include <algorithm>

namespace engine {

void ReadSize::Took(size_t got, size_t most) {
    const size_t cap = std::max(base_, most);
    size_ = std::min(got >= size_ ? size_ * 2 : size_, cap);
}

}  // namespace engine
