// The finisher runs every work it is given, off the caller's thread, several at once.
#include "job/finisher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace job {
namespace {

TEST(FinisherTest, WaitRunsEverythingQueuedOnItsOwnThreads) {
    std::atomic<int> ran{0};
    std::atomic<bool> onCaller{false};
    const std::thread::id caller = std::this_thread::get_id();
    {
        Finisher finisher(2);
        for (int i = 0; i < 50; ++i)
            finisher.Add([&] {
                onCaller = onCaller || std::this_thread::get_id() == caller;
                ++ran;
            });
        finisher.Wait();
        EXPECT_EQ(ran, 50);
    }
    EXPECT_FALSE(onCaller);
    // The destructor waits as Wait does.
    {
        Finisher finisher(1);
        for (int i = 0; i < 5; ++i)
            finisher.Add([&] { ++ran; });
    }
    EXPECT_EQ(ran, 55);
}

TEST(FinisherTest, FlushesRunSideBySide) {
    // Each of the two works waits for the other to have begun: with one thread at a time
    // this would never end.
    std::mutex mutex;
    std::condition_variable begun;
    int started = 0;
    auto work = [&] {
        std::unique_lock lock(mutex);
        ++started;
        begun.notify_all();
        begun.wait(lock, [&] { return started == 2; });
    };
    Finisher finisher(2);
    finisher.Add(work);
    finisher.Add(work);
    finisher.Wait();
    EXPECT_EQ(started, 2);
}

}  // namespace
}  // namespace job
