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
    cli::JsonObject o;
    o.Add("s", std::string("v")).Add("n", int64_t{42}).Add("d", 1.5);
    EXPECT_EQ(o.Text(), "{\"s\":\"v\",\"n\":42,\"d\":1.500}");
}

}  // namespace
