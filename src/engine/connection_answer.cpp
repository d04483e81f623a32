// The checks of an answer head before its body goes into the file: the status, the framing,
// the length of a first answer and the range of a block's.
#include "engine/connection.h"

#include "engine/file_version.h"
#include "engine/task.h"

namespace engine {

Failure Connection::CheckAnswer(const ResponseHead& head, std::optional<int64_t> rangeFrom, bool askedIfRange) {
    int status = head.status();
    if (status != 200 && status != 206)
        return Failure::kHttpStatus;
    // Chunked or compressed framing would put foreign bytes into the file.
    if (head.transferCoded())
        return Failure::kTransferCoded;
    const TaskOptions& options = task_->config().options;
    if (!rangeFrom) {
        if (head.lengthState() == ResponseHead::Length::kAbsent)
            return Failure::kNoLength;
        if (head.lengthState() == ResponseHead::Length::kMalformed)
            return Failure::kBadLength;
        if (status == 206 &&
            (!head.contentRangeValid() || head.rangeFirst() != 0 || head.rangeTotal() != head.length()))
            return Failure::kBadContentRange;
        return head.length() > options.policy.longestFile ? Failure::kTooLarge : Failure::kNone;
    }
    // Every later answer, and the first of a resumed file, belongs to the version the file
    // began with: its bytes go beside that version's.
    const FileVersion pinned = task_->Pinned();
    const bool compare = options.policy.pinning != Pinning::kLengthOnly;
    if (compare ? Changed(pinned, head) : Changed(FileVersion{{}, {}, pinned.length}, head))
        return Failure::kChanged;
    if (status == 200) {
        // The same version, whole: a host that drops the range when If-Range names a tag
        // (some answer only dates) gets plain requests from now on.
        if (askedIfRange) {
            task_->AskPlainly();
            return Failure::kAskAgain;
        }
        // A resumed file asked If-Range with what the version was: a 200 means another.
        if (options.resume && state_ == State::kFirst)
            return Failure::kChanged;
        // The whole file: fine only when the block starts at byte 0 and the length agrees.
        bool whole = head.lengthState() == ResponseHead::Length::kValid && head.length() == pinned.length;
        return *rangeFrom == 0 && whole ? Failure::kNone : Failure::kRangeIgnored;
    }
    // 206: the bytes must start where they were asked for.
    if (!head.contentRangeValid() || head.rangeFirst() != *rangeFrom)
        return Failure::kBadContentRange;
    return Failure::kNone;
}

}  // namespace engine
