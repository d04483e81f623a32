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

// What the terminal program refuses before it shows anything of the address; the rest is
// left to the fetch, which names its own faults.
TEST(AddressKind, Refusal) {
    const std::string scheme = "the address's scheme is not supported";
    const std::string port = "the address's port is out of range (1 to 65535)";
    const struct {
        const char* address;
        std::string refusal;
    } cases[] = {
        {"ftp://h/a.mp3", scheme},
        {"FTP://h/play/1.html", scheme},
        {"rtsp://h/a.mp3", scheme},
        {"gopher://h/a.mp3", scheme},
        {"ftp://h:99999/a.mp3", scheme},
        {"http://h:99999/a.mp3", port},
        {"https://h:0/play/1.html", port},
        {"http://h:99999", port},
        {"http://h/a.mp3", ""},
        {"HTTPS://h:443/play/1.html", ""},
        {"http://h", ""},           // a page without a path: the page fetch takes it
        {"h/a.mp3", ""},            // no scheme: the fetch says so
        {"http://h:8a/a.mp3", ""},  // not a port at all: "not a download address"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(job::AddressRefusal(c.address), c.refusal);
    }
}

}  // namespace
