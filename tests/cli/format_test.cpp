// The numbers and widths of the live line.
#include "cli/format.h"

#include <gtest/gtest.h>

#include <string>

#include "text/utf8.h"

namespace {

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
    EXPECT_EQ(DisplayWidth(wideName), 12);
    for (int columns : {20, 60, 79, 200}) {
        SCOPED_TRACE(columns);
        std::string line = cli::LiveLine(wideName, 512 * 1024, 1024 * 1024, 100 * 1024, columns);
        EXPECT_LE(DisplayWidth(line), columns);
        if (columns > 20) {
            EXPECT_NE(line.find("512 KiB/1.00 MiB 50% 100 KiB/s 0:05 left"), std::string::npos) << line;
        }
    }
    EXPECT_EQ(FitWidth(wideName, 5), "\xE4\xB8\xAD\xE6\x96\x87");  // never half a character
    // A name from a page or an address: its escape sequence shown, not obeyed, and counted as shown.
    const std::string line = cli::LiveLine("a\x1b[2J\xE2\x80\xAE.mp3", 0, 100, 0, 79);
    EXPECT_EQ(line.rfind("a\\x1B[2J\\u202E.mp3 ", 0), 0u) << line;
    EXPECT_EQ(DisplayWidth(line), 79);
}

}  // namespace
