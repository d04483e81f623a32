// The resume record that stands beside NAME.part while a download is unfinished: the audio
// address, the file's length, the server's validators and the byte ranges already in the
// .part. Plain text, versioned, with a CRC-32 of its own, so that a truncated or altered
// record is refused rather than trusted (the README gives the format). Pure logic.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/task_options.h"

namespace job {

constexpr size_t kMaxRecordSize = 1 << 20;

struct ResumeRecord {
    std::string address;  // the audio address as the engine is given it
    int64_t length = 0;   // of the file, > 0
    engine::Validators validators;
    std::vector<engine::ByteRange> done;  // in file order, apart, inside [0, length)
};

// The record's bytes; false when a text holds a line break or NUL (it could not be read back).
bool WriteRecord(const ResumeRecord& record, std::string* bytes);

// True only for bytes that WriteRecord could have written: the right version, every line in
// its place, the checksum right, the ranges sorted, apart and inside the file.
bool ReadRecord(const std::string& bytes, ResumeRecord* record);

int64_t DoneBytes(const std::vector<engine::ByteRange>& ranges);

}  // namespace job
