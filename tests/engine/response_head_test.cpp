/*
 * Checks the incremental HTTP response head parser ResponseHead by feeding each case text in two
 * pieces at every split point and also one byte at a time. After each feed it compares the
 * resulting state, status code and Content-Length outcome with the expectations. HeadEnd works out
 * where the head should stop, so the number of bytes Feed reports as consumed can be compared with
 * it. An optional callback checks further accessors once the head is done.
 */
#include "engine/response_head.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

using Length = ResponseHead::Length;
using State = ResponseHead::State;

// One expected parse. status and length are only compared when state is kDone, and lengthValue
// only when length is kValid.
struct Case {
    const char* name;
    std::string input;
    State state;
    int status;
    Length length;
    int64_t lengthValue;
};

// Where the head ends: after the first empty line.
size_t HeadEnd(const std::string& in) {
    // The CRLF blank line is used unless a bare "\n\n" begins before it; the result is the offset
    // just past the blank line. For example, "H\r\n\r\nbody" gives crlf 1 and lf npos, so the
    // result is 5.
    size_t crlf = in.find("\r\n\r\n"), lf = in.find("\n\n");
    return crlf != std::string::npos && crlf + 2 <= lf ? crlf + 4 : lf + 2;
}

// Feeds the input split at every position (and byte by byte) and checks each result.
void Check(const Case& c, const std::function<void(const ResponseHead&)>& more = nullptr) {
    SCOPED_TRACE(c.name);
    // Splits 0 through size give the two-piece feeds; the extra value size + 1 selects the
    // byte-by-byte pass.
    for (size_t split = 0; split <= c.input.size() + 1; ++split) {
        SCOPED_TRACE("split " + std::to_string(split));
        ResponseHead h;
        size_t used = 0;
        if (split == c.input.size() + 1) {
            for (size_t i = 0; i < c.input.size(); ++i)
                used += h.Feed(&c.input[i], 1);
        } else {
            used = h.Feed(c.input.data(), split);
            // The second piece is fed only if Feed took the whole first piece, because a parser
            // that stopped early (head ended or error) must not be handed more bytes, and used
            // must count only consumed ones.
            if (used == split)
                used += h.Feed(c.input.data() + split, c.input.size() - split);
        }
        ASSERT_EQ(h.state(), c.state);
        if (c.state == State::kDone) {
            // used must equal the head end, so bytes after the blank line, such as "body", are
            // left for the caller.
            EXPECT_EQ(used, HeadEnd(c.input));
            EXPECT_EQ(h.status(), c.status);
            EXPECT_EQ(h.lengthState(), c.length);
            if (c.length == Length::kValid) {
                EXPECT_EQ(h.length(), c.lengthValue);
            }
            if (more)
                more(h);
        }
    }
}

// "2^63" is one past INT64_MAX and so kMalformed. Differing duplicate lengths are malformed while
// identical repeats stay valid. The bare-LF case shows a case-blind header name and spaces around
// the value being accepted. "unfinished" has no blank line and stays in kHeaders.
TEST(ResponseHeadTest, StatusAndLength) {
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    const Case cases[] = {
        {"Content-Length", ok + "Content-Length: 1234\r\n\r\nbody", State::kDone, 200, Length::kValid, 1234},
        {"Content-length", ok + "Content-length: 5\r\n\r\n", State::kDone, 200, Length::kValid, 5},
        {"lower case, bare LF", "HTTP/1.0 206 Partial\ncontent-length:  7 \n\nxx", State::kDone, 206, Length::kValid,
         7},
        {"no length", ok + "Server: x\r\n\r\n", State::kDone, 200, Length::kAbsent, 0},
        {"2 GiB", ok + "Content-Length: 2147483648\r\n\r\n", State::kDone, 200, Length::kValid, 2147483648},
        {"4 GiB + 1", ok + "Content-Length: 4294967297\r\n\r\n", State::kDone, 200, Length::kValid, 4294967297},
        {"largest", ok + "Content-Length: 9223372036854775807\r\n\r\n", State::kDone, 200, Length::kValid,
         INT64_MAX},
        {"2^63", ok + "Content-Length: 9223372036854775808\r\n\r\n", State::kDone, 200, Length::kMalformed, 0},
        {"huge", ok + "Content-Length: 99999999999999999999999\r\n\r\n", State::kDone, 200, Length::kMalformed, 0},
        {"negative", ok + "Content-Length: -1\r\n\r\n", State::kDone, 200, Length::kMalformed, 0},
        {"empty", ok + "Content-Length: \r\n\r\n", State::kDone, 200, Length::kMalformed, 0},
        {"conflicting", ok + "Content-Length: 1\r\nContent-Length: 2\r\n\r\n", State::kDone, 200, Length::kMalformed,
         0},
        {"repeated", ok + "Content-Length: 2\r\nContent-Length: 2\r\n\r\n", State::kDone, 200, Length::kValid, 2},
        {"404", "HTTP/1.1 404 Not Found\r\n\r\n", State::kDone, 404, Length::kAbsent, 0},
        {"no status", "HTTP/1.1\r\n\r\n", State::kError, 0, Length::kAbsent, 0},
        {"not HTTP", "ICY 200 OK\r\n\r\n", State::kError, 0, Length::kAbsent, 0},
        {"status not a number", "HTTP/1.1 2x0 OK\r\n\r\n", State::kError, 0, Length::kAbsent, 0},
        {"unfinished", ok + "Content-Length: 5\r\n", State::kHeaders, 0, Length::kAbsent, 0},
    };
    for (const auto& c : cases)
        Check(c);
}

TEST(ResponseHeadTest, HeadLimit) {
    std::string head = "HTTP/1.1 200 OK\r\nX: ";
    // The fill length makes the whole head, with its 4-byte blank line, exactly 4097 bytes; the
    // body after it is not counted toward the limit.
    head += std::string(4097 - head.size() - 4, 'a') + "\r\n\r\n";
    Check({"4097 bytes", head + "body", State::kDone, 200, Length::kAbsent, 0});
    std::string over = "HTTP/1.1 200 OK\r\nX: ";
    // The same build at 4098 bytes is one byte too long, so it must fail rather than finish.
    over += std::string(4098 - over.size() - 4, 'a') + "\r\n\r\n";
    Check({"4098 bytes", over, State::kError, 0, Length::kAbsent, 0});
    // A single feed of the over-long head, to read which error was recorded.
    ResponseHead h;
    h.Feed(over.data(), over.size());
    EXPECT_EQ(h.error(), ResponseHead::Error::kTooLong);
}

// Location and Retry-After values come back with surrounding spaces trimmed, and "retry-after" in
// lower case is still found.
TEST(ResponseHeadTest, LocationContentRangeAndCoding) {
    Check({"redirect", "HTTP/1.1 302 Found\r\nLocation:  /x/y.mp3 \r\n\r\n", State::kDone, 302, Length::kAbsent, 0},
          [](const ResponseHead& h) { EXPECT_EQ(h.location(), "/x/y.mp3"); });
    Check({"busy", "HTTP/1.1 503 Busy\r\nretry-after:  Sun, 06 Nov 1994 08:49:37 GMT \r\n\r\n", State::kDone, 503,
           Length::kAbsent, 0},
          [](const ResponseHead& h) { EXPECT_EQ(h.retryAfter(), "Sun, 06 Nov 1994 08:49:37 GMT"); });
    Check(
        {"range", "HTTP/1.1 206 P\r\nContent-Range: bytes 100-199/1000\r\n\r\n", State::kDone, 206, Length::kAbsent, 0},
        [](const ResponseHead& h) {
            EXPECT_TRUE(h.contentRangeValid());
            EXPECT_EQ(h.rangeFirst(), 100);
            EXPECT_EQ(h.rangeLast(), 199);
            EXPECT_EQ(h.rangeTotal(), 1000);
            EXPECT_FALSE(h.transferCoded());
        });
    // Each value is kept as present but invalid: first after last, an unsatisfied "*" range,
    // another unit, no total, a non-digit, and a total one past INT64_MAX.
    const char* badRanges[] = {"bytes 5-4/10", "bytes */10",  "items 0-1/2",
                               "bytes 1-2",    "bytes a-2/3", "bytes 0-1/9223372036854775808"};
    for (const char* r : badRanges) {
        SCOPED_TRACE(r);
        std::string in = std::string("HTTP/1.1 206 P\r\nContent-Range: ") + r + "\r\n\r\n";
        ResponseHead h;
        h.Feed(in.data(), in.size());
        EXPECT_TRUE(h.hasContentRange());
        EXPECT_FALSE(h.contentRangeValid());
    }
    // Every list here contains chunked, in any case or position, so transferCoded must be true;
    // identity alone must leave it false.
    const char* codings[] = {"chunked", "gzip, chunked", "Chunked"};
    for (const char* te : codings) {
        std::string in = std::string("HTTP/1.1 200 OK\r\nTransfer-Encoding: ") + te + "\r\n\r\n";
        ResponseHead h;
        h.Feed(in.data(), in.size());
        EXPECT_TRUE(h.transferCoded()) << te;
    }
    std::string identity = "HTTP/1.1 200 OK\r\nTransfer-Encoding: identity\r\n\r\n";
    ResponseHead h;
    h.Feed(identity.data(), identity.size());
    EXPECT_FALSE(h.transferCoded());
}

// HTTP/1.1 defaults to keeping the connection and HTTP/1.0 to closing it. A "close" token
// anywhere, in any case, in a comma list or a repeated Connection header, wins over keep-alive,
// while "closed" is not that token.
TEST(ResponseHeadTest, WhetherTheConnectionStaysOpen) {
    struct Row {
        const char* head;
        bool kept;
    } rows[] = {
        {"HTTP/1.1 200 OK\r\n\r\n", true},
        {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", false},
        {"HTTP/1.1 200 OK\r\nconnection: Keep-Alive, CLOSE\r\n\r\n", false},
        {"HTTP/1.1 200 OK\r\nConnection: x-trace\r\nConnection: close\r\n\r\n", false},
        {"HTTP/1.1 200 OK\r\nConnection: keep-alive\r\n\r\n", true},
        {"HTTP/1.1 200 OK\r\nConnection: closed\r\n\r\n", true},
        {"HTTP/1.0 200 OK\r\n\r\n", false},
        {"HTTP/1.0 200 OK\r\nConnection: keep-alive\r\n\r\n", true},
        {"HTTP/1.0 200 OK\r\nConnection: keep-alive,close\r\n\r\n", false},
    };
    for (const Row& r : rows) {
        Check({r.head, r.head, State::kDone, 200, Length::kAbsent, 0},
              [&](const ResponseHead& h) { EXPECT_EQ(h.keepsConnection(), r.kept); });
    }
}

}  // namespace
}  // namespace engine
