/*
 * Table-driven checks of the ASCII helpers: lower-casing, case-blind comparison, hex digit values
 * and two kinds of trimming. Each table puts the characters just outside the letter and digit
 * ranges, and bytes above 0x7F, next to the ordinary cases. An off-by-one range check, or a high
 * byte read as a letter or blank, fails one of these rows.
 */
#include "platform/ascii.h"

#include <gtest/gtest.h>

namespace {

// Only the 26 letters change case; the neighbours of A-Z and a-z, and bytes above 0x7F
// (a lead byte of code page 936, of UTF-8), stay as they are.
TEST(Ascii, LowerChangesOnlyTheAsciiCapitals) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"Content-LENGTH", "content-length"},
        {"@AZ[`az{", "@az[`az{"},
        {"\xC4\xE3\xBA\xC3", "\xC4\xE3\xBA\xC3"},  // 你好 in code page 936
        {"\xC3\x80X", "\xC3\x80x"},                // UTF-8 À stays, X does not
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(platform::ToLowerAscii(std::string_view(c.in)), c.out);
    }
}

TEST(Ascii, EqualNoCase) {
    const struct {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"", "", true},
        {"ETag", "etag", true},
        {"keep-ALIVE", "Keep-Alive", true},
        {"close", "closed", false},
        {"@", "`", false},
        {"[", "{", false},
        {"\xC4", "\xE4", false},  // 0xC4 is no capital
    };
    for (const auto& c : cases) {
        // The trace joins both strings so a failure shows which pair was compared.
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(platform::EqualNoCase(c.a, c.b), c.equal);
        // Compared both ways round, so the result must not depend on argument order.
        EXPECT_EQ(platform::EqualNoCase(c.b, c.a), c.equal);
    }
}

TEST(Ascii, HexDigits) {
    const struct {
        char c;
        int value;
    } cases[] = {{'0', 0},  {'9', 9},  {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15}, {'g', -1},
                 {'G', -1}, {'/', -1}, {':', -1}, {'@', -1}, {'`', -1}, {' ', -1}, {'\xC1', -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.c);
        EXPECT_EQ(platform::HexDigitValue(c.c), c.value);
        // IsHexDigit must agree with HexDigitValue: a digit exactly when the value is not -1, e.g.
        // 'F' gives 15 and true, 'G' gives -1 and false.
        EXPECT_EQ(platform::IsHexDigit(c.c), c.value >= 0);
    }
}

TEST(Ascii, TrimSpacesTakesSpacesAndTabsOnly) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"", ""},
                 {" \t ", ""},
                 {" a b ", "a b"},
                 {"\ta\t", "a"},
                 {"\r\na\r\n", "\r\na\r\n"},
                 {"\xA1\xA1x", "\xA1\xA1x"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // Only space and tab go: "\r\na\r\n" comes back unchanged, and so do high bytes such as
        // 0xA1.
        EXPECT_EQ(platform::TrimSpaces(c.in), c.out);
    }
}

TEST(Ascii, TrimBlanksTakesTheControlBlanksToo) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""}, {" \t\r\f\v", ""}, {"\t a = b \r", "a = b"}, {"\na\n", "\na\n"}, {"\xA1\xA1x ", "\xA1\xA1x"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // Also takes \r, \f and \v but not \n: "\na\n" keeps its newlines, and "\t a = b \r" loses
        // the tab, spaces and carriage return.
        EXPECT_EQ(platform::TrimBlanks(c.in), c.out);
    }
}

}  // namespace
