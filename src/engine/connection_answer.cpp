// The checks of an answer head before its body goes into the file: the status, the framing,
// the length of a first answer and the range of a block's.
#include "engine/connection.h"

#include "engine/resume.h"
#include "engine/task.h"

namespace engine {

Failure Connection::CheckAnswer(const ResponseHead& head, std::optional<int32_t> rangeFrom) {
    int status = head.status();
    if (status != 200 && status != 206)
        return Failure::kHttpStatus;
    // Chunked or compressed framing would put foreign bytes into the file.
    if (head.transferCoded())
        return Failure::kTransferCoded;
    if (const auto& resume = task_->config().options.resume; resume && rangeFrom)
        return CheckResumedAnswer(head, *resume, *rangeFrom);
    if (!rangeFrom) {
        if (head.lengthState() == ResponseHead::Length::kAbsent)
            return Failure::kNoLength;
        if (head.lengthState() == ResponseHead::Length::kMalformed)
            return Failure::kBadLength;
        if (status == 206 &&
            (!head.contentRangeValid() || head.rangeFirst() != 0 || head.rangeTotal() != head.length()))
            return Failure::kBadContentRange;
        return Failure::kNone;
    }
    int32_t fileLength = task_->FileLength();
    if (status == 200) {
        // The whole file: fine only when the block starts at byte 0 and the length agrees.
        bool whole = head.lengthState() == ResponseHead::Length::kValid && head.length() == fileLength;
        return *rangeFrom == 0 && whole ? Failure::kNone : Failure::kRangeIgnored;
    }
    // 206: the bytes must start where they were asked for, in the file we know.
    if (!head.contentRangeValid() || head.rangeFirst() != *rangeFrom ||
        (head.rangeTotal() != -1 && head.rangeTotal() != fileLength))
        return Failure::kBadContentRange;
    return Failure::kNone;
}

}  // namespace engine
