#include "engine/task_options.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

TEST(ConnectionsForTest, EachConnectionGetsAtLeastItsShare) {
    struct Row {
        int64_t length;
        int connections, minBytes, expected;
    } rows[] = {
        {30000000, 5, 0, 5},    // the window's: the record's count
        {100, 5, 1000, 1},      // too short to split
        {1999, 5, 1000, 1},     // one share and a bit
        {2000, 5, 1000, 2},     // two full shares
        {1000000, 5, 1000, 5},  // never more than the record's
        {1000000, 0, 1000, 1},  // nor fewer than one
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.length) + " / " + std::to_string(r.minBytes));
        TaskOptions o;
        o.minBytesPerConnection = r.minBytes;
        EXPECT_EQ(ConnectionsFor(r.length, r.connections, o), r.expected);
    }
}

}  // namespace
}  // namespace engine
