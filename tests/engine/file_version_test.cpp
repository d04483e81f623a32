// Which version a first answer names, and which later answers belong to it.
#include "engine/file_version.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

// Feeds the whole text to the head in a single call, so each case's head holds its headers exactly
// as written.
ResponseHead Head(const std::string& text) {
    ResponseHead h;
    h.Feed(text.data(), text.size());
    return h;
}

// Passed to VersionOf as the current time, later than every date the cases give.
constexpr int64_t kNow = 1735689600;  // 2025-01-01
const char kDay1[] = "Mon, 01 Jan 2024 10:00:00 GMT";
// One second after kDay1. A Last-Modified of kDay1 with this as the answer's Date is strictly
// older than the answer and counts as strong, while the same second counts as weak.
const char kDay1Later[] = "Mon, 01 Jan 2024 10:00:01 GMT";

TEST(FileVersionTest, FirstAnswerPinsAStrongTagElseAStrongDate) {
    struct Case {
        const char* name;
        std::string headers;
        FileVersion expected;
    };
    // The expected length is always 5, to match the Content-Length. Only the tag and the date are
    // compared, and Pinned must be true exactly when either of them is non-empty.
    const Case cases[] = {
        {"strong tag wins", "ETag: \"x\"\r\nLast-Modified: " + std::string(kDay1) + "\r\nDate: " + kDay1Later + "\r\n",
         {"\"x\"", "", 5}},
        {"weak tag: the date", "ETag: W/\"x\"\r\nLast-Modified: " + std::string(kDay1) + "\r\nDate: " + kDay1Later + "\r\n",
         {"", kDay1, 5}},
        {"a date the same second as the answer is weak",
         "Last-Modified: " + std::string(kDay1) + "\r\nDate: " + kDay1 + "\r\n", {"", "", 5}},
        {"a date without the answer's Date is weak", "Last-Modified: " + std::string(kDay1) + "\r\n", {"", "", 5}},
        {"no date that parses", "Last-Modified: yesterday\r\nDate: " + std::string(kDay1) + "\r\n", {"", "", 5}},
        {"nothing", "", {"", "", 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case's headers follow a fixed status line and Content-Length: 5, and the blank line
        // ends the head. The 5 passed in is the length already known.
        const FileVersion v = VersionOf(Head("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n" + c.headers + "\r\n"), 5, kNow);
        EXPECT_EQ(v.etag, c.expected.etag);
        EXPECT_EQ(v.lastModified, c.expected.lastModified);
        EXPECT_EQ(v.Pinned(), !c.expected.etag.empty() || !c.expected.lastModified.empty());
    }
    // The Validators form takes no answer Date, yet here a date beside a weak tag is still pinned:
    // W/"x" with kDay1 gives lastModified kDay1 and length 9.
    EXPECT_EQ(VersionOf(Validators{"W/\"x\"", kDay1}, 9), (FileVersion{"", kDay1, 9}));
    EXPECT_EQ(VersionOf(Validators{"\"x\"", kDay1}, 9), (FileVersion{"\"x\"", "", 9}));
}

TEST(FileVersionTest, LaterAnswersMustBeOfThePinnedVersion) {
    const FileVersion tag{"\"a\"", "", 100};
    const FileVersion date{"", kDay1, 100};
    const FileVersion none{"", "", 100};
    // Ends at the slash, so each case appends the total length ("100", "101", "99" or "*") against
    // the pinned 100.
    const std::string part = "HTTP/1.1 206 Partial Content\r\nContent-Length: 10\r\nContent-Range: bytes 10-19/";
    struct Case {
        const char* name;
        // Refers to one of the three locals above, which outlive the cases array.
        const FileVersion& pinned;
        std::string head;
        bool changed;
    };
    const Case cases[] = {
        {"same tag", tag, part + "100\r\nETag: \"a\"\r\n\r\n", false},
        {"other tag", tag, part + "100\r\nETag: \"b\"\r\n\r\n", true},
        {"the tag made weak", tag, part + "100\r\nETag: W/\"a\"\r\n\r\n", true},
        {"tag gone", tag, part + "100\r\n\r\n", true},
        {"same tag, other length", tag, part + "101\r\nETag: \"a\"\r\n\r\n", true},
        {"same tag, length unknown (*)", tag, part + "*\r\nETag: \"a\"\r\n\r\n", false},
        {"same date", date, part + "100\r\nLast-Modified: " + std::string(kDay1) + "\r\n\r\n", false},
        {"other date", date, part + "100\r\nLast-Modified: " + std::string(kDay1Later) + "\r\n\r\n", true},
        {"date gone", date, part + "100\r\nETag: \"a\"\r\n\r\n", true},
        {"nothing pinned: any tag", none, part + "100\r\nETag: \"zz\"\r\n\r\n", false},
        {"nothing pinned: other length", none, part + "99\r\n\r\n", true},
        {"whole file, same tag", tag, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nETag: \"a\"\r\n\r\n", false},
        {"whole file, other length", tag, "HTTP/1.1 200 OK\r\nContent-Length: 90\r\nETag: \"a\"\r\n\r\n", true},
        {"whole file, other tag", tag, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nETag: \"b\"\r\n\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // By the table, a tag that differs, is made weak or is gone, a missing or different date,
        // or a total other than the pinned 100 means changed. A total of "*" does not.
        EXPECT_EQ(Changed(c.pinned, Head(c.head)), c.changed);
    }
}

}  // namespace
}  // namespace engine
