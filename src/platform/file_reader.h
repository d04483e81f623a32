// Reads a file at offsets while another handle of this process may still write it, as the
// check of a download's digest reads back what the engine wrote (mostly from the page
// cache). POSIX files natively, Win32 files on Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class FileReader {
  public:
    virtual ~FileReader() = default;
    // Up to `size` bytes at `offset`; false on an error. *got is 0 at the file's end.
    virtual bool ReadAt(int64_t offset, char* buffer, size_t size, size_t* got) = 0;
};

// A file of the engine's path form (output_file.h), opened for reading; false when it cannot be.
bool OpenFileReader(const std::string& path, std::unique_ptr<FileReader>* reader);

}  // namespace platform
