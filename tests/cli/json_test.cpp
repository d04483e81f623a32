// The JSON texts of the report.
#include "cli/json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(Json, EscapesAndRepairs) {
    EXPECT_EQ(cli::JsonString("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\u000a\\u0001\"");
    EXPECT_EQ(cli::JsonString("\xE4\xB8\xAD"), "\"\xE4\xB8\xAD\"");
    EXPECT_EQ(cli::JsonString("x\xD6\xD0y"), "\"x\xEF\xBF\xBD\xEF\xBF\xBDy\"");  // not UTF-8
    // Whatever prints the value unescaped gets nothing that steers its terminal.
    EXPECT_EQ(cli::JsonString("\x1b[31m\x7f"), "\"\\u001b[31m\\u007f\"");
    EXPECT_EQ(cli::JsonString("a\xC2\x9B"
                              "b\xC2\xA0"),
              "\"a\\u009bb\xC2\xA0\"");  // C1, then U+00A0 as it is
    EXPECT_EQ(cli::JsonString("\xE2\x80\xAE\xE2\x81\xA6x\xE2\x80\xAF"), "\"\\u202e\\u2066x\xE2\x80\xAF\"");
    cli::JsonObject o;
    o.Add("s", std::string("v")).Add("n", int64_t{42}).Add("d", 1.5);
    EXPECT_EQ(o.Text(), "{\"s\":\"v\",\"n\":42,\"d\":1.500}");
}

}  // namespace
