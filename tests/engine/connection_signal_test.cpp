// What wakes a connection's waits. Each wait here lasts a minute unless something ends it,
// so a wait that returns shows which call woke it, whatever the machine's pace.
#include "engine/connection_signal.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using engine::ConnectionSignal;

constexpr int64_t kMinuteUs = 60'000'000;

TEST(ConnectionSignal, AStopEndsTheBandwidthWaitAndTheNetworkWaits) {
    ConnectionSignal signal;
    std::thread stopper([&] { signal.Stop(); });
    EXPECT_FALSE(signal.SleepUs(kMinuteUs));
    stopper.join();
    EXPECT_TRUE(signal.woken());
    EXPECT_TRUE(signal.wake().Wait(60000));
    EXPECT_FALSE(signal.ClearTakeOver());  // a stop is not cleared
}

TEST(ConnectionSignal, ATakeOverEndsTheNetworkWaitsOnlyUntilSeen) {
    ConnectionSignal signal;
    std::thread taker([&] { signal.TakeOver(); });
    EXPECT_FALSE(signal.Doze(60000));
    taker.join();
    EXPECT_TRUE(signal.wake().Wait(60000));
    // The bandwidth wait holds whichever block comes next: a take-over does not end it.
    EXPECT_TRUE(signal.SleepUs(1));
    ASSERT_TRUE(signal.ClearTakeOver());
    EXPECT_FALSE(signal.woken());
    EXPECT_FALSE(signal.wake().Wait(0));
}

TEST(ConnectionSignal, AStopDuringATakeOverSurvivesItsClearing) {
    ConnectionSignal signal;
    signal.TakeOver();
    signal.Stop();
    ASSERT_TRUE(signal.ClearTakeOver());
    EXPECT_TRUE(signal.woken());
    EXPECT_TRUE(signal.wake().Wait(60000));
}

}  // namespace
