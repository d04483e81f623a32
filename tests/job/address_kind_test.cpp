// Which addresses are audio files themselves, and the file name an address gives.
#include <gtest/gtest.h>


#include "job/address_kind.h"
#include "job/file_name.h"
#include "platform/file_system.h"

namespace {

TEST(AddressKind, DirectAudio) {
    const struct {
        const char* address;
        bool direct;
    } cases[] = {
        {"http://h/a.mp3", true},          {"http://h/dir/A.MP3?x=1#t", true},
        {"http://h/play/1.html", false},   {"http://h/?f=a.mp3", false},
        {"http://h.mp3", false},           {"h/a.mp3", false},
        {"https://h:81/a.mp3#frag", true}, {"http://h/.mp3", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(job::IsDirectAudioAddress(c.address), c.direct);
    }
    EXPECT_EQ(job::WithoutQuery("http://h/a.mp3?x=1#y"), "http://h/a.mp3");
}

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

TEST(FileName, SystemNamesShowInUtf8AndStayOneName) {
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
