// Text from outside as the terminal gets it: nothing that steers it, Chinese as it is.
#include "text/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ShownText, EscapesWhatSteersTheTerminal) {
    const struct {
        const char* name;
        std::string bytes, shown;
    } cases[] = {
        {"stray bytes and a colour", "\xff\xfe\x01garbage\x1b[31mred", "\\xFF\\xFE\\x01garbage\\x1B[31mred"},
        {"Chinese", "\xE4\xB8\xAD\xE6\x96\x87\xE6\xAD\x8C.mp3", "\xE4\xB8\xAD\xE6\x96\x87\xE6\xAD\x8C.mp3"},
        {"tab, newline, return", "a\tb\nc\rd", "a\\x09b\\x0Ac\\x0Dd"},
        {"NUL and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7F"},
        {"bell and title", "\x1b]0;owned\x07", "\\x1B]0;owned\\x07"},
        {"C1: NEL and CSI",
         "a\xC2\x85"
         "b\xC2\x9B"
         "31m",
         "a\\u0085b\\u009B31m"},
        {"after C1: U+00A0 stays", "\xC2\xA0", "\xC2\xA0"},
        {"right-to-left override",
         "abc\xE2\x80\xAE"
         "3pm.exe",
         "abc\\u202E3pm.exe"},
        {"embeddings and isolates", "\xE2\x80\xAA\xE2\x81\xA6\xE2\x81\xA9", "\\u202A\\u2066\\u2069"},
        {"neighbours of the overrides stay", "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xAA",
         "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xAA"},
        {"overlong slash",
         "a\xC0\xAF"
         "b",
         "a\\xC0\\xAFb"},
        {"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"cut at the end", "x\xE4\xB8", "x\\xE4\\xB8"},
        {"backslash stays", "C:\\Music\\a.mp3", "C:\\Music\\a.mp3"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShownText(c.bytes), c.shown);
        // Messages escape arguments that may be filled messages already: a second pass changes nothing.
        EXPECT_EQ(ShownText(c.shown), c.shown);
    }
}

TEST(ShownText, EveryByteAloneIsShownPrintable) {
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const std::string shown = ShownText(std::string(1, static_cast<char>(b)));
        const bool plain = b >= 0x20 && b < 0x7F;
        EXPECT_EQ(shown.size(), plain ? 1u : 4u) << shown;
        for (char c : shown)
            EXPECT_TRUE(c >= 0x20 && c < 0x7F) << shown;
    }
}

}  // namespace
