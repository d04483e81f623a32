// Which addresses are audio files themselves.
#include "job/address_kind.h"

#include <gtest/gtest.h>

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

}  // namespace
