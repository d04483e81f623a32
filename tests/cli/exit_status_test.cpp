// The run's exit status from the kinds of its failures.
#include "cli/exit_status.h"

#include <gtest/gtest.h>

namespace {

// 1 for any failure, the kind's own code when all share it.
TEST(ExitStatus, OneCodeForTheFailedKinds) {
    using K = job::FailureKind;
    struct Case {
        std::vector<K> failures;
        int code;
    } const cases[] = {
        {{}, 0},
        {{K::kOther}, 1},
        {{K::kChecksum}, 4},
        {{K::kChecksum, K::kChecksum}, 4},
        {{K::kChecksum, K::kOther}, 1},
        {{K::kOther, K::kChecksum}, 1},
        {{K::kChanged}, 3},
        {{K::kChanged, K::kChecksum}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failures.size());
        EXPECT_EQ(cli::ExitStatusOf(c.failures), c.code);
    }
}

}  // namespace
