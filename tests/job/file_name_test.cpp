// The file name an address gives.
#include "job/file_name.h"

#include <gtest/gtest.h>

namespace {

TEST(FileName, AfterTheLastSeparatorAndNeverOutOfTheFolder) {
    const struct {
        const char* address;
        const char* name;
    } cases[] = {
        {"http://h/mp3/123.mp3", "123.mp3"},
        {"http://h/mp3/a\\b.mp3", "b.mp3"},
        {"http://h/mp3/a\x81\\.mp3", "a\x81\\.mp3"},  // 0x5C as the second byte of a character
        {"http://h/mp3/", ""},
        {"http://h/mp3/..", ""},
        {"http://h/mp3/.", ""},
        {"http://h/mp3/c:x.mp3", ""},
        {"x.mp3", "x.mp3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(FileNameOf(c.address), c.name);
    }
}

}  // namespace
