// The resume record: what is written reads back the same, and nothing else is taken for a
// record: no truncation, no altered byte, no range that could not have been written.
#include "job/resume_record.h"

#include <gtest/gtest.h>

namespace job {
namespace {

ResumeRecord Sample() {
    ResumeRecord r;
    r.address = "http://mp3.qzln.com/mp3/\xD6\xD0\xCE\xC4.mp3";
    r.length = 3145728;
    r.validators = {"\"5f-abc\"", "Tue, 01 Dec 2026 10:00:00 GMT"};
    r.done = {{0, 700000}, {1048576, 1500000}, {3000000, 3145728}};
    return r;
}

TEST(ResumeRecordTest, ReadsBackWhatWasWritten) {
    std::string bytes;
    ASSERT_TRUE(WriteRecord(Sample(), &bytes));
    EXPECT_EQ(bytes.substr(0, bytes.find("crc32 ")),
              "qzln-get resume 1\n"
              "address http://mp3.qzln.com/mp3/\xD6\xD0\xCE\xC4.mp3\n"
              "length 3145728\n"
              "etag \"5f-abc\"\n"
              "last-modified Tue, 01 Dec 2026 10:00:00 GMT\n"
              "done 0-700000\n"
              "done 1048576-1500000\n"
              "done 3000000-3145728\n");
    ResumeRecord back;
    ASSERT_TRUE(ReadRecord(bytes, &back));
    EXPECT_EQ(back.address, Sample().address);
    EXPECT_EQ(back.length, 3145728);
    EXPECT_EQ(back.validators.etag, "\"5f-abc\"");
    EXPECT_EQ(back.validators.lastModified, "Tue, 01 Dec 2026 10:00:00 GMT");
    EXPECT_EQ(back.done, Sample().done);
    EXPECT_EQ(DoneBytes(back.done), 700000 + 451424 + 145728);

    ResumeRecord bare = Sample();  // no validators, nothing done yet
    bare.validators = {};
    bare.done.clear();
    ASSERT_TRUE(WriteRecord(bare, &bytes));
    ASSERT_TRUE(ReadRecord(bytes, &back));
    EXPECT_TRUE(back.done.empty());
    EXPECT_TRUE(back.validators.etag.empty());
}

// Cut short anywhere, or any one byte changed: refused.
TEST(ResumeRecordTest, TruncatedOrAlteredIsRefused) {
    std::string bytes;
    ASSERT_TRUE(WriteRecord(Sample(), &bytes));
    ResumeRecord r;
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(ReadRecord(bytes.substr(0, n), &r)) << "cut at " << n;
    for (size_t i = 0; i < bytes.size(); ++i) {
        for (unsigned char flip : {0x01, 0x20, 0x80}) {
            std::string altered = bytes;
            altered[i] = static_cast<char>(altered[i] ^ flip);
            EXPECT_FALSE(ReadRecord(altered, &r)) << "byte " << i << " ^ " << int(flip);
        }
    }
    EXPECT_FALSE(ReadRecord(bytes + "done 1-2\n", &r));
    EXPECT_FALSE(ReadRecord(bytes + bytes, &r));
}

// Well sealed but impossible: ranges a run could not have written, or texts that would not
// read back as one line.
TEST(ResumeRecordTest, ImpossibleContentIsRefused) {
    struct Case {
        const char* name;
        void (*change)(ResumeRecord&);
    };
    const Case cases[] = {
        {"overlapping", [](ResumeRecord& r) { r.done = {{0, 10}, {5, 20}}; }},
        {"touching (a writer joins them)", [](ResumeRecord& r) { r.done = {{0, 10}, {10, 20}}; }},
        {"out of order", [](ResumeRecord& r) { r.done = {{50, 60}, {0, 10}}; }},
        {"empty range", [](ResumeRecord& r) { r.done = {{10, 10}}; }},
        {"beyond the file", [](ResumeRecord& r) { r.done = {{0, r.length + 1}}; }},
        {"negative start", [](ResumeRecord& r) { r.done = {{-5, 10}}; }},
        {"no length", [](ResumeRecord& r) { r.length = 0; r.done.clear(); }},
        {"no address", [](ResumeRecord& r) { r.address.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResumeRecord record = Sample();
        c.change(record);
        std::string bytes;
        ASSERT_TRUE(WriteRecord(record, &bytes));
        ResumeRecord back;
        EXPECT_FALSE(ReadRecord(bytes, &back));
    }
    ResumeRecord broken = Sample();
    broken.validators.etag = "\"a\"\r\ndone 0-3145728";
    std::string bytes;
    EXPECT_FALSE(WriteRecord(broken, &bytes));
}

}  // namespace
}  // namespace job
