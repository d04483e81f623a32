// The terminal program's pieces that need no server: the command line, the input list,
// JSON, the numbers and widths of the live line.
#include <gtest/gtest.h>

#include "cli/address_list.h"
#include "cli/format.h"
#include "cli/json.h"
#include "cli/options.h"
#include "text/utf8.h"
#include "platform/file_system.h"

namespace {

// Values may be attached (-j3, --exists=rename) or given as the next argument, and "-i -" names
// standard input as a list; after "--", "-b" is taken as an address, not an option.
TEST(Options, ValuesAttachedOrSeparate) {
    cli::Options o;
    std::string error;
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
    EXPECT_EQ(o.inputFiles, std::vector<std::string>{"-"});
    EXPECT_EQ(o.addresses, (std::vector<std::string>{"a", "-b"}));
}

// Each case must be a usage error: -n above 16, -j of zero or below, empty values, ports 0 and
// 99999, a space in a host, an unknown flag, -q with no address, a non-HTTP proxy scheme, and a
// /33 prefix.
TEST(Options, Refused) {
    const std::vector<std::vector<std::string>> cases = {
        {"-n", "17", "a"},
        {"-n", "x", "a"},
        {"-j", "0", "a"},
        {"-j", "-1", "a"},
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
        // The error text must not echo a password taken from a proxy address.
        EXPECT_EQ(error.find("secret"), std::string::npos);
    }
}

TEST(Options, Proxy) {
    cli::Options o;
    std::string error;
    // An empty value, given with "=" or as a separate argument, is kept as a set but empty string.
    ASSERT_EQ(cli::ParseOptions({"--proxy=", "--noproxy", "", "a"}, &o, &error), cli::Parsed::kRun) << error;
    EXPECT_EQ(o.proxy, "");
    EXPECT_EQ(o.noProxy, "");
    ASSERT_EQ(cli::ParseOptions({"--proxy", "socks5h://u:p@h:1", "a"}, &o, &error), cli::Parsed::kRun) << error;
    EXPECT_EQ(o.proxy, "socks5h://u:p@h:1");
    cli::Options none;
    // A fresh Options is used here because o keeps the values of the earlier parses.
    ASSERT_EQ(cli::ParseOptions({"a"}, &none, &error), cli::Parsed::kRun);
    // With neither option given, proxy and noProxy test false, so leaving an option out differs
    // from setting it to empty.
    EXPECT_FALSE(none.proxy || none.noProxy);
}

// The same skipping rules as the list parser: the leading mark bytes, blank lines and comments
// drop out, and trailing spaces are trimmed.
TEST(AddressList, SkipsMarkCommentsAndBlankLines) {
    EXPECT_EQ(
        cli::AddressesFromText("\xEF\xBB\xBFhttp://a/1\r\n\r\n  # not this\n#nor this\n \t\nhttp://a/2  \nhttp://a/3"),
        (std::vector<std::string>{"http://a/1", "http://a/2", "http://a/3"}));
    EXPECT_TRUE(cli::AddressesFromText("").empty());
}

TEST(Json, EscapesAndRepairs) {
    EXPECT_EQ(cli::JsonString("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\u000a\\u0001\"");
    // Valid multi-byte text passes through unchanged.
    EXPECT_EQ(cli::JsonString("\xE4\xB8\xAD"), "\"\xE4\xB8\xAD\"");
    // Each of the two bytes that are not valid UTF-8 becomes its own copy of the same three-byte
    // sequence, so the output stays valid.
    EXPECT_EQ(cli::JsonString("x\xD6\xD0y"), "\"x\xEF\xBF\xBD\xEF\xBF\xBDy\"");  // not UTF-8
    cli::JsonObject o;
    o.Add("s", std::string("v")).Add("n", int64_t{42}).Add("d", 1.5);
    // Add returns the object so calls chain, keys keep their insertion order, an integer prints as
    // is, and a double prints with three decimals.
    EXPECT_EQ(o.Text(), "{\"s\":\"v\",\"n\":42,\"d\":1.500}");
}

TEST(Format, NumbersOfTheLiveLine) {
    EXPECT_EQ(cli::FormatBytes(0), "0 B");
    EXPECT_EQ(cli::FormatBytes(1023), "1023 B");
    EXPECT_EQ(cli::FormatBytes(1536), "1.50 KiB");
    // 600000 / 1024 = 585.9, printed as 586 with no decimals, whereas 1536 / 1024 = 1.5 prints as
    // 1.50.
    EXPECT_EQ(cli::FormatBytes(600000), "586 KiB");
    EXPECT_EQ(cli::FormatBytes(3565158), "3.40 MiB");
    EXPECT_EQ(cli::FormatDuration(7), "0:07");
    // 3723 s = 1 h 2 min 3 s; the hours field appears only when the duration is at least an hour.
    EXPECT_EQ(cli::FormatDuration(3723), "1:02:03");
    EXPECT_EQ(cli::FormatDuration(-1), "--:--");
    // 1 of 4 across 8 cells fills 2 of them.
    EXPECT_EQ(cli::FormatBar(1, 4, 8), "[##......]");
    // Done beyond the total fills the bar and no further, and an unknown total (-1) leaves it
    // empty.
    EXPECT_EQ(cli::FormatBar(5, 4, 4), "[####]");
    EXPECT_EQ(cli::FormatBar(5, -1, 4), "[....]");
}

TEST(Format, LiveLineFitsTheTerminal) {
    const std::string wideName = "\xE4\xB8\xAD\xE6\x96\x87\xE6\xAD\x8C\xE6\x9B\xB2.mp3";  // 中文歌曲.mp3, 12 columns
    // Four wide characters at 2 columns each, plus 4 for ".mp3", give 12 columns.
    EXPECT_EQ(DisplayWidth(wideName), 12);
    for (int columns : {20, 60, 79, 200}) {
        SCOPED_TRACE(columns);
        std::string line = cli::LiveLine(wideName, 512 * 1024, 1024 * 1024, 100 * 1024, columns);
        EXPECT_LE(DisplayWidth(line), columns);
        if (columns > 20) {
            // 512 KiB of 1 MiB is 50%, and the remaining 512 KiB at 100 KiB/s takes 5.12 s, shown
            // as 0:05; at 20 columns this part may be cut to fit.
            EXPECT_NE(line.find("512 KiB/1.00 MiB 50% 100 KiB/s 0:05 left"), std::string::npos) << line;
        }
    }
    // Two wide characters take 4 columns, and a third would make 6, so the result stops at 4
    // rather than split a character.
    EXPECT_EQ(FitWidth(wideName, 5), "\xE4\xB8\xAD\xE6\x96\x87");  // never half a character
}

}  // namespace
