// Names of code page 936 as the system stores them, and as they are shown.
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FileSystem, NamesShowInUtf8AndStayOneName) {
    std::string name;
    ASSERT_TRUE(platform::FileNameForSystem("\xD6\xD0\xCE\xC4.mp3", &name));
    EXPECT_EQ(platform::PathForDisplay(name), "\xE4\xB8\xAD\xE6\x96\x87.mp3");  // 中文
    // A lead byte before "/" hides it from the name rule; decoded, the name must not split.
    if (platform::FileNameForSystem("\x81/x.mp3", &name)) {
        EXPECT_EQ(platform::PathForDisplay(name).find('/'), std::string::npos) << name;
    }
    EXPECT_FALSE(platform::FileNameForSystem("", &name));
}

}  // namespace
