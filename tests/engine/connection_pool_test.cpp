#include "engine/connection_pool.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine/task_options.h"

namespace engine {
namespace {

using Stream = std::unique_ptr<platform::NetStream>;

TEST(ConnectionPoolTest, TakesTheNewestOfItsKeyAndDropsTheOldest) {
    ConnectionPool pool(2);
    Stream a = std::make_unique<platform::NetStream>(), b = std::make_unique<platform::NetStream>(),
           c = std::make_unique<platform::NetStream>();
    platform::NetStream *pa = a.get(), *pb = b.get(), *pc = c.get();
    pool.Put("x", std::move(a));
    pool.Put("x", std::move(b));
    EXPECT_EQ(pool.Take("y"), nullptr);
    EXPECT_EQ(pool.Take("x").get(), pb);  // the newest: the least likely to be closed by now
    pool.Put("x", std::move(c));
    pool.Put("y", std::make_unique<platform::NetStream>());  // full: the oldest (pa) is closed
    EXPECT_EQ(pool.Size(), 2u);
    EXPECT_EQ(pool.Take("x").get(), pc);
    EXPECT_EQ(pool.Take("x"), nullptr);
    EXPECT_NE(pool.Take("y"), nullptr);
    (void)pa;
}

TEST(ConnectionPoolTest, ConnectionsIdleTooLongAreNotTaken) {
    ConnectionPool pool(4, std::chrono::milliseconds(0));
    pool.Put("x", std::make_unique<platform::NetStream>());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(pool.Take("x"), nullptr);
    EXPECT_EQ(pool.Size(), 0u);
}

TEST(ConnectionsForTest, EachConnectionGetsAtLeastItsShare) {
    struct Row {
        int32_t length;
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
