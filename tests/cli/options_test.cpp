// The terminal program's command line.
#include "cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Options, ValuesAttachedOrSeparate) {
    cli::Options o;
    std::string error;
    // Values come attached (-j3, --exists=rename) or separate. The "--" ends the options, so the
    // "-b" after it is taken as an address.
    ASSERT_EQ(cli::ParseOptions({"-j3", "-n", "16", "--exists=rename", "--media-host", "127.0.0.1:8080", "-d", "out",
                                 "-q", "--json", "-i", "-", "a", "--", "-b"},
                                &o, &error),
              cli::Parsed::kRun)
        << error;
    EXPECT_EQ(o.jobs, 3);
    EXPECT_EQ(o.connections, 16);
    EXPECT_TRUE(o.rename);
    EXPECT_EQ(o.mediaHost, "127.0.0.1:8080");
    EXPECT_EQ(o.folder, "out");
    EXPECT_TRUE(o.quiet && o.json);
    // "-" is kept as an input file name.
    EXPECT_EQ(o.inputFiles, std::vector<std::string>{"-"});
    EXPECT_EQ(o.addresses, (std::vector<std::string>{"a", "-b"}));
}

TEST(Options, Refused) {
    // Each case is refused: numbers out of range, empty values, ports 0 and 99999, a space in a
    // host, an unknown option, -q with no address, a proxy of another scheme or with port 0, and
    // bad noproxy entries.
    const std::vector<std::vector<std::string>> cases = {
        {"-n", "17", "a"},
        {"-n", "x", "a"},
        {"-j", "0", "a"},
        {"-j", "-1", "a"},
        {"-j", "17", "a"},
        {"--exists", "", "a"},
        {"--media-host", "", "a"},
        {"--media-host", "h:0", "a"},
        {"--media-host", "h:99999", "a"},
        {"--media-host", "a b", "a"},
        {"-x", "a"},
        {"-q"},
        {"-d", "", "a"},
        {"--proxy", "ftp://h:21", "a"},
        {"--proxy", "http://u:secret@h:0", "a"},
        {"--noproxy", "a b/8", "a"},
        {"--noproxy", "10.0.0.0/33", "a"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        cli::Options o;
        std::string error;
        EXPECT_EQ(cli::ParseOptions(args, &o, &error), cli::Parsed::kUsageError);
        EXPECT_FALSE(error.empty());
        // The proxy password from a refused value never appears in the error message.
        EXPECT_EQ(error.find("secret"), std::string::npos);
    }
}

TEST(Options, Proxy) {
    cli::Options o;
    std::string error;
    // An empty --proxy or --noproxy is accepted and set to empty, which is not the same as not
    // given.
    ASSERT_EQ(cli::ParseOptions({"--proxy=", "--noproxy", "", "a"}, &o, &error), cli::Parsed::kRun) << error;
    EXPECT_EQ(o.proxy, "");
    EXPECT_EQ(o.noProxy, "");
    ASSERT_EQ(cli::ParseOptions({"--proxy", "socks5h://u:p@h:1", "a"}, &o, &error), cli::Parsed::kRun) << error;
    EXPECT_EQ(o.proxy, "socks5h://u:p@h:1");
    cli::Options none;
    ASSERT_EQ(cli::ParseOptions({"a"}, &none, &error), cli::Parsed::kRun);
    // When neither option is given, both stay unset.
    EXPECT_FALSE(none.proxy || none.noProxy);
}

}  // namespace
