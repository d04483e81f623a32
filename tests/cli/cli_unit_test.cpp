// The terminal program's pieces that need no server: the command line, the input list,
// the address kinds, JSON, the numbers and widths of the live line, the file names.
#include <gtest/gtest.h>

#include "cli/address_kind.h"
#include "cli/address_list.h"
#include "cli/format.h"
#include "cli/json.h"
#include "cli/options.h"
#include "cli/utf8.h"
#include "download/file_name.h"
#include "platform/file_system.h"

namespace {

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
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        cli::Options o;
        std::string error;
        EXPECT_EQ(cli::ParseOptions(args, &o, &error), cli::Parsed::kUsageError);
        EXPECT_FALSE(error.empty());
    }
}

TEST(AddressList, SkipsMarkCommentsAndBlankLines) {
    EXPECT_EQ(
        cli::AddressesFromText("\xEF\xBB\xBFhttp://a/1\r\n\r\n  # not this\n#nor this\n \t\nhttp://a/2  \nhttp://a/3"),
        (std::vector<std::string>{"http://a/1", "http://a/2", "http://a/3"}));
    EXPECT_TRUE(cli::AddressesFromText("").empty());
}

TEST(AddressKind, DirectAudio) {
    const struct {
        const char* address;
        bool direct;
    } cases[] = {
        {"http://h/a.mp3", true},          {"http://h/dir/A.MP3?x=1#t", true},
        {"http://h/play/1.html", false},   {"http://h/?f=a.mp3", false},
        {"http://h.mp3", false},           {"h/a.mp3", false},
        {"https://h:81/a.mp3#frag", true}, {"http://h/.mp3", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(cli::IsDirectAudioAddress(c.address), c.direct);
    }
    EXPECT_EQ(cli::WithoutQuery("http://h/a.mp3?x=1#y"), "http://h/a.mp3");
}

TEST(FileName, AfterTheLastSeparatorAndNeverOutOfTheFolder) {
    const struct {
        const char* address;
        const char* name;
    } cases[] = {
        {"http://h/mp3/123.mp3", "123.mp3"},
        {"http://h/mp3/a\\b.mp3", "b.mp3"},
        {"http://h/mp3/a\x81\\.mp3", "a\x81\\.mp3"},  // 0x5C as the second byte of a character
        {"http://h/mp3/", ""},
        {"http://h/mp3/..", ""},
        {"http://h/mp3/.", ""},
        {"http://h/mp3/c:x.mp3", ""},
        {"x.mp3", "x.mp3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(FileNameOf(c.address), c.name);
    }
}

TEST(FileName, SystemNamesShowInUtf8AndStayOneName) {
    std::string name;
    ASSERT_TRUE(platform::FileNameForSystem("\xD6\xD0\xCE\xC4.mp3", &name));
    EXPECT_EQ(platform::PathForDisplay(name), "\xE4\xB8\xAD\xE6\x96\x87.mp3");  // 中文
    // A lead byte before "/" hides it from the name rule; decoded, the name must not split.
    if (platform::FileNameForSystem("\x81/x.mp3", &name)) {
        EXPECT_EQ(platform::PathForDisplay(name).find('/'), std::string::npos) << name;
    }
    EXPECT_FALSE(platform::FileNameForSystem("", &name));
}

TEST(Json, EscapesAndRepairs) {
    EXPECT_EQ(cli::JsonString("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\u000a\\u0001\"");
    EXPECT_EQ(cli::JsonString("\xE4\xB8\xAD"), "\"\xE4\xB8\xAD\"");
    EXPECT_EQ(cli::JsonString("x\xD6\xD0y"), "\"x\xEF\xBF\xBD\xEF\xBF\xBDy\"");  // not UTF-8
    cli::JsonObject o;
    o.Add("s", std::string("v")).Add("n", int64_t{42}).Add("d", 1.5);
    EXPECT_EQ(o.Text(), "{\"s\":\"v\",\"n\":42,\"d\":1.500}");
}

TEST(Format, NumbersOfTheLiveLine) {
    EXPECT_EQ(cli::FormatBytes(0), "0 B");
    EXPECT_EQ(cli::FormatBytes(1023), "1023 B");
    EXPECT_EQ(cli::FormatBytes(1536), "1.50 KiB");
    EXPECT_EQ(cli::FormatBytes(600000), "586 KiB");
    EXPECT_EQ(cli::FormatBytes(3565158), "3.40 MiB");
    EXPECT_EQ(cli::FormatDuration(7), "0:07");
    EXPECT_EQ(cli::FormatDuration(3723), "1:02:03");
    EXPECT_EQ(cli::FormatDuration(-1), "--:--");
    EXPECT_EQ(cli::FormatBar(1, 4, 8), "[##......]");
    EXPECT_EQ(cli::FormatBar(5, 4, 4), "[####]");
    EXPECT_EQ(cli::FormatBar(5, -1, 4), "[....]");
}

TEST(Format, LiveLineFitsTheTerminal) {
    const std::string wideName = "\xE4\xB8\xAD\xE6\x96\x87\xE6\xAD\x8C\xE6\x9B\xB2.mp3";  // 中文歌曲.mp3, 12 columns
    EXPECT_EQ(cli::DisplayWidth(wideName), 12);
    for (int columns : {20, 60, 79, 200}) {
        SCOPED_TRACE(columns);
        std::string line = cli::LiveLine(wideName, 512 * 1024, 1024 * 1024, 100 * 1024, columns);
        EXPECT_LE(cli::DisplayWidth(line), columns);
        if (columns > 20) {
            EXPECT_NE(line.find("512 KiB/1.00 MiB 50% 100 KiB/s 0:05 left"), std::string::npos) << line;
        }
    }
    EXPECT_EQ(cli::FitWidth(wideName, 5), "\xE4\xB8\xAD\xE6\x96\x87");  // never half a character
}

}  // namespace
