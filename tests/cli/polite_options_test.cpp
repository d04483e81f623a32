// qzln-get's options for rationing hosts, and the live line's wait texts.
#include <gtest/gtest.h>

#include "cli/format.h"
#include "cli/help.h"
#include "cli/options.h"

namespace {

TEST(PoliteOptions, ValuesAndDefaults) {
    cli::Options defaults;
    std::string error;
    // The defaults when no rationing option is given.
    ASSERT_EQ(cli::ParseOptions({"a"}, &defaults, &error), cli::Parsed::kRun);
    EXPECT_EQ(defaults.polite.retry, 3);
    EXPECT_EQ(defaults.polite.maxWaitSeconds, 60);
    EXPECT_EQ(defaults.polite.limitRate, 0);
    EXPECT_EQ(defaults.polite.waitMs, 0);
    EXPECT_FALSE(defaults.polite.randomWait);
    EXPECT_EQ(defaults.polite.maxPerHost, 6);

    cli::Options o;
    // 1.5M is 1.5 × 1048576 = 1572864 bytes, and a wait of 0.25 s is 250 ms.
    ASSERT_EQ(cli::ParseOptions({"--retry", "0", "--max-wait=5", "--limit-rate", "1.5M", "--wait", "0.25",
                                 "--random-wait", "--max-per-host=2", "a"},
                                &o, &error),
              cli::Parsed::kRun)
        << error;
    EXPECT_EQ(o.polite.retry, 0);
    EXPECT_EQ(o.polite.maxWaitSeconds, 5);
    EXPECT_EQ(o.polite.limitRate, 1572864);
    EXPECT_EQ(o.polite.waitMs, 250);
    EXPECT_TRUE(o.polite.randomWait);
    EXPECT_EQ(o.polite.maxPerHost, 2);
    EXPECT_EQ(o.addresses, std::vector<std::string>{"a"});
}

TEST(PoliteOptions, Rates) {
    struct Case {
        const char* text;
        int64_t rate;  // 0: refused
    };
    // The suffixes k, m and g, in either case, multiply by 1024, 1048576 or 1073741824. Fractions
    // are truncated, so 1.5 gives 1, and 0.1 gives 0, which is refused. A space, an exponent, an
    // extra letter, a sign or an overflow is refused.
    const Case cases[] = {
        {"100", 100},          {"500k", 512000}, {"500K", 512000}, {"2m", 2097152},
        {"1G", 1073741824},    {"0.5k", 512},    {"1.5", 1},       {"0", 0},
        {"0.1", 0},            {"", 0},          {"k", 0},         {"10kb", 0},
        {"-5", 0},             {"1e3", 0},       {"5 k", 0},       {"9999999999999G", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int64_t rate = 0;
        // rate is compared only for cases that should parse.
        EXPECT_EQ(cli::ParseRate(c.text, &rate), c.rate != 0);
        if (c.rate != 0) {
            EXPECT_EQ(rate, c.rate);
        }
    }
}

TEST(PoliteOptions, Refused) {
    // Values out of range or malformed, a missing value, and a flag given a value are all usage
    // errors.
    const std::vector<std::vector<std::string>> cases = {
        {"--retry", "-1", "a"},          {"--retry", "1000", "a"},      {"--retry", "2.5", "a"},
        {"--max-wait", "x", "a"},        {"--max-wait", "86401", "a"},  {"--max-per-host", "0", "a"},
        {"--max-per-host", "65", "a"},   {"--limit-rate", "fast", "a"}, {"--wait", "-1", "a"},
        {"--wait", "1s", "a"},           {"--retry"},                   {"--random-wait=yes", "a"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        cli::Options o;
        std::string error;
        EXPECT_EQ(cli::ParseOptions(args, &o, &error), cli::Parsed::kUsageError);
        EXPECT_FALSE(error.empty());
    }
    // The help shows each of these options with the name of its value.
    const std::string help = cli::HelpText();
    for (const char* name : {"--retry N", "--max-wait SECONDS", "--limit-rate RATE", "--wait SECONDS", "--random-wait",
                             "--max-per-host N", "retries"})
        EXPECT_NE(help.find(name), std::string::npos) << name;
}

TEST(PoliteOptions, WaitTexts) {
    using std::chrono::milliseconds;
    // Waits are shown in whole seconds, rounded up: 1500 ms gives 2 s, and 4001 ms gives 5 s.
    EXPECT_EQ(cli::WaitText(503, milliseconds(1500)), "server busy (HTTP 503), retrying in 2 s");
    EXPECT_EQ(cli::WaitText(429, milliseconds(2000)), "server busy (HTTP 429), retrying in 2 s");
    // Code 0 gives the no-connection text.
    EXPECT_EQ(cli::WaitText(0, milliseconds(4001)), "no connection, retrying in 5 s");
    // Code -2 gives the pause before the next file of the same host; 300 ms still shows as 1 s.
    EXPECT_EQ(cli::WaitText(-2, milliseconds(300)), "waiting 1 s before the next file of this host");
}

}  // namespace
