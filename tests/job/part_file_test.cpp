// The .part and its resume record: what an earlier run left is continued only when it all
// fits, and everything else is cleared away before a fresh start.
#include "job/part_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "job/resume_record.h"

namespace job {
namespace {

namespace fs = std::filesystem;

// The address every .part here was started for. A record naming any other address must not be
// continued.
const std::string kAddress = "http://mp3.example/a.mp3";

// Each test gets its own temporary folder, named from the steady clock, and TearDown removes it
// whatever the test left there.
class PartFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("qzln-part-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::string Part() const { return (dir_ / "a.mp3.part").string(); }
    // The record sits beside the .part with ".resume" appended, e.g. a.mp3.part.resume.
    std::string Record() const { return Part() + ".resume"; }

    static void Write(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Seals a record for `address` and `length` with one etag and one done range 0-4. A failed
    // ASSERT_TRUE here only ends this helper, not the test.
    void WriteRecordFor(const std::string& address, int64_t length) const {
        std::string bytes;
        ASSERT_TRUE(WriteRecord(ResumeRecord{address, length, {"\"e1\"", ""}, {{0, 4}}}, &bytes));
        Write(Record(), bytes);
    }

    fs::path dir_;
};

// The cases share one folder, so each ends with Discard to leave nothing behind for the next.
TEST_F(PartFileTest, ContinuesOnlyWhatFitsAndClearsTheRest) {
    struct Case {
        const char* name;
        bool part;           // a .part of 10 bytes stands there
        const char* record;  // "good", "other address", "other length", "damaged" or ""
        bool noContinue;
        PartFile::Start start;
        const char* restart;
    };
    // The restart reason is empty when nothing stood and when a record stood without its .part,
    // because neither is a restart of anything.
    const Case cases[] = {
        {"nothing left", false, "", false, PartFile::Start::kFresh, ""},
        {"a record without its .part", false, "good", false, PartFile::Start::kFresh, ""},
        {"all fits", true, "good", false, PartFile::Start::kResume, ""},
        {"asked not to", true, "good", true, PartFile::Start::kFresh, "--no-continue"},
        {"no record", true, "", false, PartFile::Start::kFresh, "no resume record beside the .part"},
        {"damaged", true, "damaged", false, PartFile::Start::kFresh, "the resume record is damaged"},
        {"another address", true, "other address", false, PartFile::Start::kFresh,
         "the resume record is for another address"},
        {"another length", true, "other length", false, PartFile::Start::kFresh,
         "the .part does not fit its resume record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.part)
            Write(Part(), std::string(10, 'x'));
        const std::string record = c.record;
        if (record == "good")
            WriteRecordFor(kAddress, 10);
        else if (record == "other address")
            WriteRecordFor("http://mp3.example/b.mp3", 10);
        else if (record == "other length")
            WriteRecordFor(kAddress, 11);
        else if (record == "damaged")
            Write(Record(), "qzln-get resume 1\nlength 10\n");
        // A .tmp from a save cut short stands in every case, and Prepare must remove it whichever
        // way it decides.
        Write(Record() + ".tmp", "a save cut short");

        PartFile part(Part(), kAddress);
        engine::ResumeFrom resume;
        // Starting from "stale" checks that Prepare overwrites the reason even when it has none to
        // give.
        std::string restart = "stale";
        EXPECT_EQ(part.Prepare(c.noContinue, &resume, &restart), c.start);
        EXPECT_EQ(restart, c.restart);
        EXPECT_FALSE(fs::exists(Record() + ".tmp"));
        // On resume, the record's length, etag and done ranges come back through ResumeFrom, and
        // both files stay.
        if (c.start == PartFile::Start::kResume) {
            EXPECT_EQ(resume.length, 10);
            EXPECT_EQ(resume.validators.etag, "\"e1\"");
            EXPECT_EQ(resume.done, (std::vector<engine::ByteRange>{{0, 4}}));
            EXPECT_TRUE(fs::exists(Part()) && fs::exists(Record()));
        } else {
            // A fresh start finds neither: no old record can be taken for the new .part's.
            EXPECT_FALSE(fs::exists(Part()));
            EXPECT_FALSE(fs::exists(Record()));
        }
        // Clears what a resumed case kept, so the next case starts from an empty folder.
        part.Discard();
    }
}

// A record saved by one PartFile is read back by a new PartFile for the same path, as the next run
// would.
TEST_F(PartFileTest, SavedRecordIsContinuedByTheNextRun) {
    Write(Part(), std::string(100, 'x'));
    {
        PartFile part(Part(), kAddress);
        // Ranges as the engine reports them: touching ones come back as one.
        ASSERT_TRUE(part.Save(100, {"\"e2\"", "Tue, 01 Dec 2026 10:00:00 GMT"}, {{0, 10}, {10, 30}, {50, 60}}));
    }
    PartFile next(Part(), kAddress);
    engine::ResumeFrom resume;
    std::string restart;
    ASSERT_EQ(next.Prepare(false, &resume, &restart), PartFile::Start::kResume) << restart;
    EXPECT_EQ(resume.length, 100);
    EXPECT_EQ(resume.validators.lastModified, "Tue, 01 Dec 2026 10:00:00 GMT");
    // {0,10} and {10,30} were saved as the single range {0,30}.
    EXPECT_EQ(resume.done, (std::vector<engine::ByteRange>{{0, 30}, {50, 60}}));

    // DropRecord removes only the record. Discard then removes the .part itself and returns true.
    next.DropRecord();  // the .part became the file
    EXPECT_FALSE(fs::exists(Record()));
    EXPECT_TRUE(fs::exists(Part()));
    EXPECT_TRUE(next.Discard());
    EXPECT_FALSE(fs::exists(Part()));
}

// Prepare returns kBlocked rather than starting fresh over a path it could not clear, and Discard
// reports false for the same reason.
TEST_F(PartFileTest, APartThatCannotBeRemovedBlocksTheStart) {
    // A folder by the .part's name, with something in it: no file removal takes it away.
    fs::create_directories(fs::path(Part()) / "inside");
    PartFile part(Part(), kAddress);
    engine::ResumeFrom resume;
    std::string restart;
    EXPECT_EQ(part.Prepare(false, &resume, &restart), PartFile::Start::kBlocked);
    EXPECT_FALSE(part.Discard());
}

}  // namespace
}  // namespace job
