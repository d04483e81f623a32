// Continuing a file begun before: which bytes are missing, how they are shared out, the
// If-Range value, and which answers belong to the same version of the file.
#include "engine/file_version.h"
#include "engine/resume.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/blocks.h"
#include "engine/request.h"

namespace engine {
namespace {

using Ranges = std::vector<ByteRange>;

// The done list may be unsorted, overlapping, empty, reversed or past the end. The result is its
// sorted complement within [0, length). For example, {50,60},{0,10},{5,20} cover 0–20 and 50–60,
// leaving {20,50},{60,100}.
TEST(ResumeTest, MissingRanges) {
    struct Case {
        const char* name;
        int64_t length;
        Ranges done, missing;
    };
    const Case cases[] = {
        {"nothing done", 100, {}, {{0, 100}}},
        {"gaps between, unsorted and overlapping", 100, {{50, 60}, {0, 10}, {5, 20}}, {{20, 50}, {60, 100}}},
        {"touching ranges join", 100, {{0, 10}, {10, 100}}, {}},
        {"empty and reversed ranges count for nothing", 100, {{30, 30}, {40, 35}}, {{0, 100}}},
        {"beyond the end", 100, {{90, 150}, {200, 300}}, {{0, 90}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MissingRanges(c.length, c.done), c.missing);
    }
}

TEST(ResumeTest, SplitMissingServesTheGapsFirstAndHalvesLargeOnes) {
    struct Case {
        const char* name;
        int64_t length;
        Ranges missing;
        int connections;
        Ranges open;  // the blocks to fetch, in table order
    };
    // kMinSplitPiece is the unit all split cases are written in, so they hold whatever its value.
    const int64_t m = kMinSplitPiece;
    const Case cases[] = {
        {"five gaps, five connections", 10 * m, {{0, m}, {2 * m, 3 * m}, {4 * m, 5 * m}, {6 * m, 7 * m}, {8 * m, 9 * m}},
         5, {{0, m}, {2 * m, 3 * m}, {4 * m, 5 * m}, {6 * m, 7 * m}, {8 * m, 9 * m}}},
        {"one large gap halved twice", 8 * m, {{4 * m, 8 * m}}, 3, {{4 * m, 5 * m}, {5 * m, 6 * m}, {6 * m, 8 * m}}},
        {"a small gap stays whole", 8 * m, {{m, m + 100}}, 5, {{m, m + 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlockTable t;
        t.SplitMissing(c.length, c.missing, c.connections, 0);
        Ranges open, all;
        for (size_t i = 0; i < t.size(); ++i) {
            if (!t[i].Complete())
                open.push_back({t[i].start, t[i].end});
            all.push_back({t[i].start, t[i].end});
        }
        EXPECT_EQ(open, c.open);
        EXPECT_EQ(t[0].start, c.missing.front().start);  // the first answer starts there
        // The table, complete blocks for done bytes included, must cover the whole file with no
        // hole.
        EXPECT_EQ(MergeRanges(all), (Ranges{{0, c.length}}));
        // Bytes already written equal the length minus the sum of the missing ranges.
        EXPECT_EQ(t.Written(), c.length - [&] {
            int64_t n = 0;
            for (auto& r : c.missing)
                n += r.end - r.start;
            return n;
        }());
    }
}

// A strong ETag is preferred; a weak one (W/ prefix) falls back to the date, and neither gives an
// empty value.
TEST(ResumeTest, IfRangeTakesAStrongValidatorOnly) {
    EXPECT_EQ(VersionOf(Validators{"\"a\"", "date"}, 1).IfRange(), "\"a\"");
    EXPECT_EQ(VersionOf(Validators{"W/\"a\"", "date"}, 1).IfRange(), "date");
    EXPECT_EQ(VersionOf(Validators{"", ""}, 1).IfRange(), "");

    RequestInput in;
    ASSERT_TRUE(ParseUrl("http://h/x.mp3", &in.url));
    in.rangeFrom = 5;
    in.ifRange = "\"a\"";
    std::string head;
    ASSERT_TRUE(BuildRequest(in, &head));
    EXPECT_NE(head.find("Range: bytes=5-\r\nIf-Range: \"a\"\r\nPragma"), std::string::npos) << head;
    in.rangeFrom.reset();  // If-Range means nothing without a range
    ASSERT_TRUE(BuildRequest(in, &head));
    EXPECT_EQ(head.find("If-Range"), std::string::npos) << head;
}

}  // namespace
}  // namespace engine
