// The download engine's target file: created new (never over an existing file) at its
// full length, then written at offsets from several threads at once. POSIX files
// natively; Win32 files on Windows, where the path bytes are code page 936.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

enum class CreateStatus { kOk, kExists, kDiskFull, kFailed };

class OutputFile {
  public:
    virtual ~OutputFile() = default;
    // Safe to call from several threads at once for different ranges.
    virtual bool WriteAt(int64_t offset, const char* data, size_t size) = 0;
    // Whether a write failed because the disk is full.
    virtual bool DiskFull() const { return false; }
    // From now on, each time about this many more bytes were written, starts writing the
    // file's data to the disk without waiting for it: the dirty data stays bounded and a
    // flush at the end waits only for the tail. Call before the first write; 0: never.
    virtual void WritebackEvery(int64_t bytes) { (void)bytes; }
};

// Creates the file exclusively and sets its length; on kOk *file holds it open.
CreateStatus CreateOutputFile(const std::string& path, int64_t length, std::unique_ptr<OutputFile>* file);

// Opens an existing file of the given length for writing in place (a file begun by an
// earlier run); false when there is none or its length differs.
bool OpenOutputFile(const std::string& path, int64_t length, std::unique_ptr<OutputFile>* file);

// Removes a file that the engine created; true when none is left at the path.
bool RemoveOutputFile(const std::string& path);

// True when a file at the path can be opened for reading; *length is then its size.
bool ReadableFileLength(const std::string& path, int64_t* length);

}  // namespace platform
