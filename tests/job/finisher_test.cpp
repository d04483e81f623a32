// The finisher's group commit, against a record of the disk's calls: data flushed before a
// rename, the folder flushed after the renames and before a file is reported, files that
// came while the disk was busy committed as one group.
#include "job/finisher.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace job {
namespace {

class Record {
  public:
    void Add(std::string line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }
    std::vector<std::string> Lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

std::string Joined(const std::vector<std::string>& files) {
    std::string out;
    for (const std::string& f : files)
        out += (out.empty() ? "" : " ") + f;
    return out;
}

// A complete download of NAME in `folder` whose rename the record notes; `renameFails` as
// when the name was taken meanwhile.
JobResult Complete(Record& record, const std::string& name, const std::string& folder = "d", bool renameFails = false) {
    JobResult r;
    r.outcome = Outcome::kComplete;
    r.file = name;
    r.finish.part = name + ".part";
    r.finish.folder = folder;
    r.finish.rename = [&record, name, renameFails](bool flushed, JobResult& done) {
        if (!flushed || renameFails) {
            done.outcome = Outcome::kFailed;
            done.reason = flushed ? "taken" : "not on the disk";
            return;
        }
        record.Add("rename " + name);
    };
    return r;
}

Finisher::Report Reported(Record& record) {
    return [&record](JobResult& r) {
        record.Add("report " + r.file + (r.outcome == Outcome::kComplete ? " done" : " failed: " + r.reason));
    };
}

Finisher::Disk Recorded(Record& record, bool flushWorks = true) {
    return Finisher::Disk{[&record, flushWorks](const std::vector<std::string>& files) {
                              record.Add("flush " + Joined(files));
                              return flushWorks;
                          },
                          [&record](const std::string& folder) {
                              record.Add("flush folder " + folder);
                              return true;
                          }};
}

TEST(FinisherTest, OneFileReachesTheDiskBeforeItsNameAndItsNameBeforeTheReport) {
    Record record;
    Finisher finisher(std::chrono::milliseconds(0), Recorded(record));
    finisher.Add(Complete(record, "a"), Reported(record));
    finisher.Wait();
    EXPECT_EQ(record.Lines(),
              (std::vector<std::string>{"flush a.part", "rename a", "flush folder d", "report a done"}));
}

// While the disk is busy with a first file, three more come: one flush of their data, their
// renames, one flush of each folder that got a name, then their reports. A file whose rename
// fails is reported as failed and its folder is not flushed for it.
TEST(FinisherTest, FilesThatComeWhileTheDiskIsBusyGoAsOneGroup) {
    Record record;
    std::mutex mutex;
    std::condition_variable changed;
    bool firstFlushing = false;
    bool othersAdded = false;
    Finisher::Disk disk = Recorded(record);
    Finisher::Disk holding{[&](const std::vector<std::string>& files) {
                               std::unique_lock lock(mutex);
                               if (!firstFlushing) {
                                   firstFlushing = true;
                                   changed.notify_all();
                                   changed.wait(lock, [&] { return othersAdded; });
                               }
                               return disk.flushData(files);
                           },
                           disk.flushFolder};
    Finisher finisher(std::chrono::milliseconds(0), holding);
    finisher.Add(Complete(record, "a"), Reported(record));
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return firstFlushing; });
    }
    finisher.Add(Complete(record, "b"), Reported(record));
    finisher.Add(Complete(record, "c", "e"), Reported(record));
    finisher.Add(Complete(record, "x", "f", true), Reported(record));
    {
        std::lock_guard lock(mutex);
        othersAdded = true;
    }
    changed.notify_all();
    finisher.Wait();
    EXPECT_EQ(record.Lines(),
              (std::vector<std::string>{"flush a.part", "rename a", "flush folder d", "report a done",
                                        "flush b.part c.part x.part", "rename b", "rename c", "flush folder d",
                                        "flush folder e", "report b done", "report c done", "report x failed: taken"}));
}

// Data that could not be flushed never takes the name: the files fail, and no folder is
// flushed for them.
TEST(FinisherTest, AFailedFlushRenamesNothing) {
    Record record;
    {
        Finisher finisher(std::chrono::milliseconds(0), Recorded(record, false));
        finisher.Add(Complete(record, "a"), Reported(record));
    }  // the destructor waits as Wait does
    EXPECT_EQ(record.Lines(), (std::vector<std::string>{"flush a.part", "report a failed: not on the disk"}));
}

// A list's gathering does not hold the end back: Wait commits what is queued at once, off the
// caller's thread.
TEST(FinisherTest, WaitCommitsEverythingQueuedOffTheCallersThread) {
    Record record;
    const std::thread::id caller = std::this_thread::get_id();
    bool onCaller = false;
    Finisher finisher(std::chrono::hours(1), Recorded(record));
    for (const char* name : {"a", "b", "c"})
        finisher.Add(Complete(record, name), [&](JobResult& r) {
            onCaller = onCaller || std::this_thread::get_id() == caller;
            record.Add("report " + r.file);
        });
    finisher.Wait();
    const std::vector<std::string> lines = record.Lines();
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines.back(), "report c");
    EXPECT_FALSE(onCaller);
}

}  // namespace
}  // namespace job
