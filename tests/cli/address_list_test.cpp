// The input list of addresses.
#include "cli/address_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(AddressList, SkipsMarkCommentsAndBlankLines) {
    EXPECT_EQ(
        cli::AddressesFromText("\xEF\xBB\xBFhttp://a/1\r\n\r\n  # not this\n#nor this\n \t\nhttp://a/2  \nhttp://a/3"),
        (std::vector<std::string>{"http://a/1", "http://a/2", "http://a/3"}));
    EXPECT_TRUE(cli::AddressesFromText("").empty());
}

}  // namespace
