#include "job/part_file.h"

#include "job/resume_record.h"
#include "engine/resume.h"
#include "platform/file_system.h"
#include "platform/output_file.h"

namespace job {
namespace {

// Removes a file that is seldom there: a look first, as a removal locks the folder against
// the other jobs' files coming and going even when it finds nothing.
bool RemoveIfThere(const std::string& path) {
    return !platform::PathTaken(path) || platform::RemoveFile(path);
}

}  // namespace

PartFile::PartFile(std::string part, std::string audioAddress)
    : part_(std::move(part)), record_(part_ + ".resume"), address_(std::move(audioAddress)) {}

PartFile::Start PartFile::Prepare(bool noContinue, engine::ResumeFrom* resume, std::string* restart) {
    restart->clear();
    RemoveIfThere(record_ + ".tmp");  // a save cut short
    if (!platform::PathTaken(part_))
        return RemoveIfThere(record_) ? Start::kFresh : Start::kBlocked;
    std::string bytes;
    ResumeRecord record;
    int64_t length = -1;
    if (noContinue) {
        *restart = "--no-continue";
    } else if (!platform::PathTaken(record_)) {
        *restart = "no resume record beside the .part";
    } else if (!platform::ReadSmallFile(record_, kMaxRecordSize, &bytes) || !ReadRecord(bytes, &record)) {
        *restart = "the resume record is damaged";
    } else if (record.address != address_) {
        *restart = "the resume record is for another address";
    } else if (!platform::ReadableFileLength(part_, &length) || length != record.length) {
        *restart = "the .part does not fit its resume record";
    } else {
        *resume = engine::ResumeFrom{record.length, record.validators, record.done};
        return Start::kResume;
    }
    return Discard() ? Start::kFresh : Start::kBlocked;
}

bool PartFile::Save(int64_t length,
                    const engine::Validators& validators,
                    const std::vector<engine::ByteRange>& written) {
    std::string bytes;
    if (!WriteRecord(ResumeRecord{address_, length, validators, engine::MergeRanges(written)}, &bytes))
        return false;
    return platform::FlushFile(part_) && platform::SaveFileAtomically(record_, bytes);
}

bool PartFile::Discard() {
    // The record first: a .part without one is never continued.
    const bool record = RemoveIfThere(record_);
    return platform::RemoveFile(part_) && record;
}

void PartFile::DropRecord() {
    RemoveIfThere(record_);
}

}  // namespace job
