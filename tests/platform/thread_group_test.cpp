// Routines on spare threads: as many run at once as are handed over (routines of one task
// wait for each other), and a wait ends only once each has let go of what it captured.
#include "platform/thread_group.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {

TEST(ThreadGroup, RoutinesThatWaitForEachOtherAllRun) {
    constexpr int kRoutines = 12;
    std::mutex mutex;
    std::condition_variable arrived;
    int count = 0;
    platform::ThreadGroup group;
    for (int i = 0; i < kRoutines; ++i) {
        ASSERT_TRUE(group.Run([&] {
            std::unique_lock lock(mutex);
            ++count;
            arrived.notify_all();
            arrived.wait(lock, [&] { return count == kRoutines; });
        }));
    }
    group.Wait();
    EXPECT_EQ(count, kRoutines);
}

TEST(ThreadGroup, WaitEndsOnceCapturesAreGone) {
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        auto held = std::make_shared<int>(round);
        std::weak_ptr<int> watch = held;
        platform::ThreadGroup group;
        ASSERT_TRUE(group.Run([held = std::move(held)] { (void)*held; }));
        group.Wait();
        EXPECT_TRUE(watch.expired());
        group.Wait();  // nothing left: at once
    }
}

}  // namespace
