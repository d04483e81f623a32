// How much a connection asks of its socket at once. The window reads its record's receive
// block every time; the terminal program lets reads grow while the socket keeps them full,
// so a fast answer costs a few large reads and writes instead of many small ones, and a
// slow one keeps small reads and a small buffer. Plain logic, one per connection.
#pragma once

#include <cstddef>

namespace engine {

class ReadSize {
  public:
    explicit ReadSize(size_t base) : base_(base), size_(base) {}
    size_t size() const { return size_; }
    // A read that asked for size() brought `got` bytes: one that filled it found more
    // waiting, and the next asks for twice as much, up to `most` (never below the base).
    void Took(size_t got, size_t most);
    // The buffer for reads of `readSize`: one read and, for reads of `base`, a second gathered
    // behind it before they go to the file together.
    static size_t BufferFor(size_t readSize, size_t base) { return readSize + base; }

  private:
    const size_t base_;
    size_t size_;
};

}  // namespace engine
