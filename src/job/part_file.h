// The .part of one download and the resume record beside it (NAME.part.resume): what an
// earlier run left is continued only when the record is whole, is for the same address and
// fits the .part; the record is saved as the download goes and when it stops, and goes
// with the rename. Called on the job's thread.
#pragma once

#include <string>
#include <vector>

#include "engine/task_options.h"

namespace job {

class PartFile {
  public:
    PartFile(std::string part, std::string audioAddress);
    const std::string& path() const { return part_; }

    enum class Start {
        kFresh,    // nothing to continue: no .part and no record stand there now
        kResume,   // *resume holds what to continue
        kBlocked,  // the old .part or record could not be removed
    };
    // Looks at what an earlier run left. *restart says why a .part that stood there was
    // given up (empty when there was none).
    Start Prepare(bool noContinue, engine::ResumeFrom* resume, std::string* restart);

    // Saves the record of the ranges written. The .part's data reaches the disk first, so
    // the record never names bytes that a power cut could still take away.
    bool Save(int64_t length, const engine::Validators& validators, const std::vector<engine::ByteRange>& written);

    // Removes the .part and its record; true when neither is left.
    bool Discard();
    // The .part became the file: the record has nothing more to say.
    void DropRecord();

  private:
    const std::string part_, record_, address_;
};

}  // namespace job
