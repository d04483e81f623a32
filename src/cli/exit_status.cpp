/*
 * Maps the failure kinds of a run to a single exit status, keeping a specific code only when all
 * failures agree.
 */
#include "cli/exit_status.h"

namespace cli {
namespace {

int CodeOf(job::FailureKind kind) {
    switch (kind) {
        case job::FailureKind::kChecksum:
            return kExitChecksum;
        case job::FailureKind::kChanged:
            return kExitChanged;
        case job::FailureKind::kOther:
            return kExitFailed;
    }
    return kExitFailed;
}

}  // namespace

int ExitStatusOf(const std::vector<job::FailureKind>& failures) {
    if (failures.empty())
        return 0;
    // {kChecksum, kChecksum} gives 4; {kChecksum, kChanged} gives 1. A kind without its own code
    // maps to 1 as well.
    const int first = CodeOf(failures.front());
    for (job::FailureKind kind : failures)
        if (CodeOf(kind) != first)
            return kExitFailed;
    return first;
}

}  // namespace cli
