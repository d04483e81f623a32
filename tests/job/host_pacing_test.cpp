// The pause between the files of one host, on a simulated clock.
#include <gtest/gtest.h>

#include "job/host_pacing.h"

namespace {

TEST(HostPacing, FilesOfOneHostStartAWaitApart) {
    job::HostPacing pacing(2000, false, 1);
    // One at a time (-j 1): the next starts the wait after the previous ended.
    EXPECT_EQ(pacing.Reserve("http://a:80", 100), 100);
    pacing.Ended("http://a:80", 5000);
    EXPECT_EQ(pacing.Reserve("http://a:80", 5001), 7000);
    pacing.Ended("http://a:80", 9000);
    EXPECT_EQ(pacing.Reserve("http://a:80", 20000), 20000);  // waited long enough already
    // Several at once (-j 4): their starts are a wait apart.
    EXPECT_EQ(pacing.Reserve("http://a:80", 20000), 22000);
    EXPECT_EQ(pacing.Reserve("http://a:80", 20000), 24000);
    // Another host does not wait for this one.
    EXPECT_EQ(pacing.Reserve("http://b:80", 20000), 20000);
    EXPECT_EQ(pacing.Reserve("https://a:443", 20000), 20000);
}

TEST(HostPacing, RandomWaitIsHalfToOneAndAHalfTimesAndSeeded) {
    job::HostPacing a(1000, true, 9), b(1000, true, 9);
    int64_t now = 0, shortest = 1 << 30, longest = 0;
    for (int i = 0; i < 200; ++i) {
        const int64_t at = a.Reserve("h", now);
        EXPECT_EQ(b.Reserve("h", now), at);
        if (i > 0) {
            shortest = std::min(shortest, at - now);
            longest = std::max(longest, at - now);
        }
        now = at;
    }
    EXPECT_GE(shortest, 500);
    EXPECT_LE(longest, 1500);
    EXPECT_LT(shortest, 700);  // spread over the range, not fixed
    EXPECT_GT(longest, 1300);
}

TEST(HostPacing, KeyIsSchemeHostAndPort) {
    EXPECT_EQ(job::PacingKey("http://Mp3.example.com/a.mp3"), "http://Mp3.example.com");
    EXPECT_EQ(job::PacingKey("https://h:8443/x/y.mp3?q"), "https://h:8443");
    EXPECT_EQ(job::PacingKey("not an address"), "");
}

}  // namespace
