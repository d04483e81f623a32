// The same table runs natively and under Wine: both sides must give the same bytes.
#include "text/code_pages.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/code_page_api.h"
#include "support/code_page_helpers.h"

namespace {

using std::string;
using namespace std::string_literals;

using testsupport::AnsiIs936;
using testsupport::Hex;
using testsupport::Wide;

TEST(BytesToText, EndsAtTheFirstZeroByte) {
    EXPECT_EQ(BytesToText(""), "");
    EXPECT_EQ(BytesToText("abc"), "abc");
    EXPECT_EQ(BytesToText(string("ab\0cd", 5)), "ab");
    EXPECT_EQ(BytesToText(string("\0x", 2)), "");
}

TEST(Utf8ToAnsi, Table) {
    if (!AnsiIs936())
        GTEST_SKIP() << "the ANSI code page is not 936";
    struct Case {
        const char* name;
        string utf8, ansi;
    } cases[] = {
        {"empty", "", ""},
        {"ASCII", "var a = 1;", "var a = 1;"},
        {"Chinese in its two-byte form", "\xE4\xB8\xAD\xE6\x96\x87", "\xD6\xD0\xCE\xC4"},  // 中文
        {"mixed",
         "a\xE4\xB8\xAD"
         "b",
         "a\xD6\xD0"
         "b"},
        {"euro sign", "\xE2\x82\xAC", "\x80"},
        {"Hangul lacking in 936", "\xEA\xB0\x80", "?"},
        {"a character beyond the BMP", "\xF0\x9F\x98\x80", "??"},
        {"a lone continuation byte", "a\x80z", "a?z"},
        {"two lone continuation bytes, room for one", "a\x80\xBFz", "a??"},
        {"overlong two bytes, room for one", "\xC0\x80", "?"},
        {"overlong three bytes", "\xE0\x80\x80", "??"},
        {"overlong four bytes", "\xF0\x80\x80\x80", "???"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "???"},
        {"an encoded surrogate", "\xED\xA0\x80", "??"},
        {"truncated, then ASCII",
         "\xE4\xB8"
         "A",
         "?A"},
        {"truncated at the end", "A\xE4\xB8", "A?"},
        {"truncated four-byte at the end", "A\xF0\x9F\x98", "A?"},
        {"lead byte at the end", "A\xE4", "A?"},
        {"a byte that begins nothing", "a\xFF", "a?"},
        {"two such bytes need more room than measured", "\xFE\xFF", "?"},
        {"a 936 page needs more room than measured", "\xD6\xD0\xCE\xC4", "??"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Hex(Utf8ToAnsi(c.utf8)), Hex(c.ansi));
    }
}

TEST(MultiByteToWide, MeasuredInAnsiWhateverTheCodePage) {
    if (!AnsiIs936())
        GTEST_SKIP() << "the ANSI code page is not 936";
    // 中 in UTF-8 reads as two characters and a terminator in 936: room for three units.
    EXPECT_EQ(Hex(MultiByteToWide("\xE4\xB8\xAD")), Hex(Wide(u"\x4E2D\0\0"s)));
    // Given as 0: decoded in the ANSI code page, not as UTF-8.
    EXPECT_EQ(Hex(MultiByteToWide("\xD6\xD0", 0)), Hex(Wide(u"\x4E2D\0"s)));
    EXPECT_EQ(Hex(MultiByteToWide("\xD6\xD0", 936)), Hex(Wide(u"\x4E2D\0"s)));
    // Not given: UTF-8. The bytes need four units where two were measured: the last stays zero.
    EXPECT_EQ(Hex(MultiByteToWide("\xD6\xD0")), Hex(Wide(u"\xFFFD\0"s)));
    EXPECT_EQ(MultiByteToWide(""), "");
}

TEST(WideToMultiByte, BufferOfTwiceTheAnsiMeasure) {
    if (!AnsiIs936())
        GTEST_SKIP() << "the ANSI code page is not 936";
    EXPECT_EQ(Hex(WideToMultiByte(Wide(u"\x4E2D"
                                       "a\0"s))),
              Hex("\xD6\xD0"
                  "a"));
    EXPECT_EQ(Hex(WideToMultiByte(Wide(u"\x4E2D"
                                       "a\0"s),
                                  936)),
              Hex("\xD6\xD0"
                  "a"));
    EXPECT_EQ(Hex(WideToMultiByte(Wide(u"\x4E2D"
                                       "a\0"s),
                                  65001)),
              Hex("\xE4\xB8\xAD"
                  "a"));
    // Hangul is one "?" in 936, three bytes in UTF-8: the third does not fit into the room
    // of 2 * 4 bytes, so the conversion stops and the spaces behind the first two remain.
    EXPECT_EQ(Hex(WideToMultiByte(Wide(u"\xAC00\xAC00\xAC00\0"s), 65001)), Hex("\xEA\xB0\x80\xEA\xB0\x80  "));
    // Read up to the first zero unit; one without a terminator is read to its end.
    EXPECT_EQ(WideToMultiByte(Wide(u"ab\0cd\0"s)), "ab");
    EXPECT_EQ(WideToMultiByte(Wide(u"ab"s)), "ab");
    EXPECT_EQ(WideToMultiByte(""), "");
    EXPECT_EQ(WideToMultiByte(string(1, 'a')), "");
}

}  // namespace
