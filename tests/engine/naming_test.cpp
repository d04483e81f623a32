#include "engine/naming.h"

#include <gtest/gtest.h>

#include <set>

namespace engine {
namespace {

TEST(NamingTest, NextName) {
    struct Case {
        const char *in, *out;
    };
    const Case cases[] = {
        {"C:\\m\\x.mp3", "C:\\m\\x(1).mp3"},
        {"C:\\m\\x(1).mp3", "C:\\m\\x(2).mp3"},
        {"C:\\m\\x(9).mp3", "C:\\m\\x(10).mp3"},
        {"C:\\m\\x(99).mp3", "C:\\m\\x(100).mp3"},
        {"C:\\m\\x(100).mp3", "C:\\m\\x(100)(1).mp3"},
        {"C:\\m\\x(a).mp3", "C:\\m\\x(a)(1).mp3"},
        {"C:\\m\\x().mp3", "C:\\m\\x()(1).mp3"},
        {"C:\\m\\x.tar.gz", "C:\\m\\x(1).tar.gz"},
        {"C:\\m\\noext", "C:\\m\\noext(1)"},
        {"C:\\d.ir\\x", "C:\\d.ir\\x(1)"},
        {"C:\\(5)\\x.mp3", "C:\\(5)\\x(1).mp3"},
        {"/tmp/y.mp3", "/tmp/y(1).mp3"},
        // 0x5C as the second byte of a two-byte character is no folder separator.
        {"C:\\\xb1\x5c.mp3", "C:\\\xb1\x5c(1).mp3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(NextName(c.in), c.out);
    }
}

TEST(NamingTest, FindFreeName) {
    std::set<std::string> taken = {"d\\x(1).mp3", "d\\x(2).mp3"};
    auto isTaken = [&](const std::string& n) { return taken.count(n) > 0; };
    std::string name;
    ASSERT_TRUE(FindFreeName("d\\x.mp3", isTaken, &name));
    EXPECT_EQ(name, "d\\x(3).mp3");
    // Every try taken: it gives up after 99.
    int tries = 0;
    EXPECT_FALSE(FindFreeName(
        "d\\x.mp3", [&](const std::string&) { return ++tries > 0; }, &name));
    EXPECT_EQ(tries, 99);
    // A name that would grow past the bound is refused, never truncated.
    std::string longPath(kMaxTargetPath - 4, 'a');
    EXPECT_FALSE(FindFreeName(
        longPath + ".mp3", [](const std::string&) { return false; }, &name));
}

}  // namespace
}  // namespace engine
