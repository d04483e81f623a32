/*
 * Checks SplitCommandLine against a table of raw command lines. The first word, the program path,
 * quoted or not, is dropped, and the rest is split into arguments. Quotes open and close an
 * argument without needing a separator. Spaces, tabs and other control bytes separate arguments,
 * and a backslash is an ordinary byte. A byte that starts a double-byte character keeps its trail
 * byte even when that trail byte is a space or a quote.
 */
#include "ui/command_line.h"

#include <gtest/gtest.h>

namespace {

// One row holds a name for the trace, the line as the process receives it, and the arguments
// expected in order.
struct Case {
    const char* name;
    std::string line;
    std::vector<std::string> args;
};

// A quote that is never closed runs to the end of the line. In the program path this swallows the
// whole line, so no arguments are left.
TEST(SplitCommandLine, Table) {
    const Case cases[] = {
        {"no argument", "qzln.exe", {}},
        {"no argument, trailing space", "qzln.exe ", {}},
        {"quoted path with space, quoted argument, then c", "\"C:\\Program Files\\qzln.exe\" \"a b\" c", {"a b", "c"}},
        {"plain word followed directly by quoted", "qzln.exe abc\"def ghi\"", {"abc", "def ghi"}},
        {"two quotes give an empty argument", "qzln.exe \"\"", {""}},
        {"spaces and tabs before the word", "qzln.exe   \t \t word", {"word"}},
        {"control bytes separate", "qzln.exe a\x01" "b\x1f" "c", {"a", "b", "c"}},
        {"unclosed quote runs to the end", "qzln.exe \"a b", {"a b"}},
        {"quoted argument needs no separator", "qzln.exe \"a\"b", {"a", "b"}},
        {"backslash is an ordinary byte", "qzln.exe a\\\"b\"", {"a\\", "b"}},
        {"first word of the line is never an argument", "\"qzln.exe\"x y", {"x", "y"}},
        {"quoted path skips one space only", "\"p\"  x", {"x"}},
        {"unquoted path ends at a space, not a tab", "qzln\t.exe x", {"x"}},
        {"double-byte trail byte 0x20 does not end", "qzln.exe \x81 z", {"\x81 z"}},
        {"double-byte trail byte quote does not end", "qzln.exe \x81\"z", {"\x81\"z"}},
        {"trail byte quote inside a quoted argument", "qzln.exe \"\x81\"z\"", {"\x81\"z"}},
        {"Chinese argument", "qzln.exe \xBD\xE2\xCE\xF6", {"\xBD\xE2\xCE\xF6"}},
        {"lone lead byte at the very end", "qzln.exe ab\xC7", {"ab\xC7"}},
        {"empty line", "", {}},
        {"quote never closed in path", "\"qzln.exe x", {}},
    };
    // The trace names the failing row, since every row runs inside this one test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SplitCommandLine(c.line), c.args);
    }
}

}  // namespace
