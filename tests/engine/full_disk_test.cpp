// The engine as the window drives it, on a file system too small for the file: the file it
// created is removed (natively only: the test mounts a small tmpfs, which needs root).
#include <sys/mount.h>

#include "engine_fixture.h"

namespace enginetest {
namespace {

TEST_F(EngineTest, FullDiskLeavesNoFile) {
    const std::filesystem::path small = dir_ / "small";
    std::filesystem::create_directories(small);
    if (mount("qzln-test", small.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "a tmpfs cannot be mounted here (not root?)";
    struct Unmount {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{small.string()};
    auto content = testsupport::MakeContent(3000000, 9);
    server_.Route("/x.mp3", testsupport::ServeFile(content));
    engine::Download d;
    RunTask(d, ToolParam(server_.BaseUrl() + "/x.mp3", Target(small, "x.mp3")));
    EXPECT_EQ(log_.Count(ui::kEventLength), 1);  // created, then the disk filled up
    EXPECT_EQ(engine::GetTaskReport(d).failure, engine::Failure::kDiskFull);
    EXPECT_TRUE(std::filesystem::is_empty(small));
}

}  // namespace
}  // namespace enginetest
