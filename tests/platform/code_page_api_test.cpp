// The system's code page conversions as the programs call them; natively they are our own,
// under Wine the system's: both sides must give the same units and bytes.
#include "platform/code_page_api.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/code_page_helpers.h"

namespace {

using std::string;
using namespace std::string_literals;

using testsupport::AnsiIs936;
using testsupport::Hex;
using testsupport::Wide;

TEST(CodePageApi, Utf8DecodedAsTheSystemDoesWithoutStrictChecking) {
    struct Case {
        const char* name;
        string utf8;
        std::u16string units;  // the terminator included
    } cases[] = {
        {"smallest three-byte", "\xE0\xA0\x80", u"\x0800\0"s},
        {"last before the surrogates", "\xED\x9F\xBF", u"\xD7FF\0"s},
        {"first after the surrogates", "\xEE\x80\x80", u"\xE000\0"s},
        {"byte order mark kept",
         "\xEF\xBB\xBF"
         "a",
         u"\xFEFF"
         "a\0"s},
        {"an encoded surrogate", "\xED\xA0\x80", u"\xFFFD\xFFFD\0"s},
        {"overlong three-byte", "\xE0\x9F\xBF", u"\xFFFD\xFFFD\0"s},
        {"cut sequence, then a whole one", "\xE4\x80\xE4\xB8\xAD", u"\xFFFD\x4E2D\0"s},
        {"cut four-byte, then ASCII", "\xF0\x9F\x41",
         u"\xFFFD"
         "A\0"s},
        {"highest character", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF\0"s},
        {"F5 begins nothing", "\xF5\x80\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD\0"s},
        {"lead byte before a whole two-byte", "\xC2\xC2\xA9", u"\xFFFD\x00A9\0"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char16_t out[16] = {};
        const int n = platform::MultiByteToWideChar(65001, 0, c.utf8.c_str(), -1, out, 16);
        EXPECT_EQ(platform::MultiByteToWideChar(65001, 0, c.utf8.c_str(), -1, nullptr, 0), n);
        EXPECT_EQ(Hex(Wide(std::u16string(out, static_cast<size_t>(n > 0 ? n : 0)))), Hex(Wide(c.units)));
    }
}

TEST(CodePageApi, MeasureCapacityAndFailure) {
    if (!AnsiIs936())
        GTEST_SKIP() << "the ANSI code page is not 936";
    char16_t w[8];
    // -1 converts and counts the terminator; an explicit length does not add one.
    EXPECT_EQ(platform::MultiByteToWideChar(65001, 0, "ab", -1, nullptr, 0), 3);
    EXPECT_EQ(platform::MultiByteToWideChar(65001, 0, "ab", 2, nullptr, 0), 2);
    EXPECT_EQ(platform::MultiByteToWideChar(0, 0, "\xB0", -1, nullptr, 0), 2);  // lead byte, terminator
    // Too little room: 0, and nothing written beyond the capacity.
    for (auto& u : w)
        u = 0xAAAA;
    EXPECT_EQ(platform::MultiByteToWideChar(65001, 0, "abcdef", -1, w, 3), 0);
    EXPECT_EQ(w[3], 0xAAAA);
    char b[8];
    std::memset(b, 'x', sizeof b);
    EXPECT_EQ(platform::WideCharToMultiByte(936, 0, u"\x4E2D\x6587", -1, b, 3, nullptr, nullptr), 0);
    EXPECT_EQ(b[3], 'x');
    EXPECT_EQ(platform::WideCharToMultiByte(936, 0, u"\x4E2D\x6587", -1, b, 5, nullptr, nullptr), 5);
    EXPECT_EQ(Hex(string(b, 5)), Hex(string("\xD6\xD0\xCE\xC4", 5)));
    // "?" for a character without a mapping, and the used-default flag.
    bool used = false;
    EXPECT_EQ(platform::WideCharToMultiByte(936, 0, u"a\xAC00", 2, b, 8, nullptr, &used), 2);
    EXPECT_EQ(string(b, 2), "a?");
    EXPECT_TRUE(used);
    EXPECT_EQ(platform::MultiByteToWideChar(12345, 0, "a", -1, w, 8), 0);  // no such code page
}

}  // namespace
