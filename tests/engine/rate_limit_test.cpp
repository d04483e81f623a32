// The run's bandwidth cap on a simulated clock: readers as fast as the bucket lets them.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/rate_limit.h"

namespace {

struct Read {
    int64_t atUs;
    int64_t bytes;
};

// `readers` connections reading `chunk` bytes whenever the bucket lets them, from `startUs`
// for `seconds`; every read in time order.
std::vector<Read> Simulate(engine::TokenBucket& bucket, int readers, int64_t chunk, int64_t startUs, int seconds) {
    std::vector<int64_t> ready(static_cast<size_t>(readers), startUs);
    std::vector<Read> reads;
    const int64_t end = startUs + seconds * 1000000LL;
    for (;;) {
        auto next = std::min_element(ready.begin(), ready.end());
        if (*next >= end)
            break;
        reads.push_back({*next, chunk});
        *next += bucket.Take(chunk, *next);
    }
    return reads;
}

// The most bytes read within any window of `windowUs`.
int64_t MostWithin(const std::vector<Read>& reads, int64_t windowUs) {
    int64_t most = 0, sum = 0;
    size_t from = 0;
    for (const Read& r : reads) {
        sum += r.bytes;
        while (r.atUs - reads[from].atUs >= windowUs)
            sum -= reads[from++].bytes;
        most = std::max(most, sum);
    }
    return most;
}

TEST(TokenBucket, HoldsTheRateWithNoBurstBeyondASecondsWorth) {
    struct Case {
        const char* name;
        int64_t rate;
        int readers;
        int64_t chunk;
    };
    const Case cases[] = {
        {"one reader, 100 KiB/s", 100 * 1024, 1, 10240},
        {"eight readers share 1 MiB/s", 1024 * 1024, 8, 20480},
        {"reads larger than the rate", 4000, 2, 10240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::TokenBucket bucket(c.rate, 0);
        // Idle for ten seconds first: the bucket fills, but only to one second's worth.
        const std::vector<Read> reads = Simulate(bucket, c.readers, c.chunk, 10000000, 60);
        int64_t total = 0;
        for (const Read& r : reads)
            total += r.bytes;
        // Sixty seconds' worth and the one saved, short of nothing, over by at most the debt
        // of one read per reader.
        EXPECT_GE(total, c.rate * 61 * 99 / 100);
        EXPECT_LE(total, c.rate * 61 + c.readers * c.chunk);
        // Any second: at most its own worth, the saved second's and one read per reader in debt.
        EXPECT_LE(MostWithin(reads, 1000000), 2 * c.rate + c.readers * c.chunk);
        // Any ten seconds after the first: the rate within a few percent.
        std::vector<Read> later;
        for (const Read& r : reads)
            if (r.atUs >= 12000000)
                later.push_back(r);
        EXPECT_LE(MostWithin(later, 10000000), c.rate * 10 * 103 / 100 + c.readers * c.chunk);
    }
}

TEST(TokenBucket, WaitPaysBackTheDebt) {
    engine::TokenBucket bucket(1000, 0);
    EXPECT_EQ(bucket.Take(1000, 0), 0);            // the full bucket
    EXPECT_NEAR(bucket.Take(500, 0), 500000, 1);   // half a second of debt
    EXPECT_NEAR(bucket.Take(500, 500000), 500000, 1);
    EXPECT_EQ(bucket.Take(1, 5000000), 0);         // a pause refills it, to one second's worth
    EXPECT_GT(bucket.Take(1000, 5000000), 0);
}

}  // namespace
