// Names that the jobs of one run hold: a free name skips both the files on disk and the
// names other jobs are working on, and a name held is free again once its scope ends.
#include "job/name_claims.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file_system.h"

namespace job {
namespace {

namespace fs = std::filesystem;

class NameClaimsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("qzln-claims-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(dir_);
        folder_ = dir_.string();
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::string In(const std::string& name) const { return platform::JoinPath(folder_, name); }

    fs::path dir_;
    std::string folder_;
};

TEST_F(NameClaimsTest, FreeNamesSkipFilesOnDiskAndNamesHeld) {
    std::ofstream(dir_ / "x.mp3") << "on disk";
    NameClaims claims;
    std::string first, second, third;
    ASSERT_TRUE(claims.ClaimFree(folder_, "x.mp3", &first));
    EXPECT_EQ(first, In("x(1).mp3"));  // the file on disk
    ASSERT_TRUE(claims.ClaimFree(folder_, "x.mp3", &second));
    EXPECT_EQ(second, In("x(2).mp3"));  // x(1) is held, though nothing is on disk yet
    ASSERT_TRUE(claims.ClaimFree(folder_, "y.mp3", &third));
    EXPECT_EQ(third, In("y.mp3"));
    claims.Release(first);
    ASSERT_TRUE(claims.ClaimFree(folder_, "x.mp3", &first));
    EXPECT_EQ(first, In("x(1).mp3"));
}

TEST_F(NameClaimsTest, ANameHeldIsFreeAgainAfterItsScope) {
    NameClaims claims;
    std::string path;
    {
        ASSERT_TRUE(claims.ClaimFree(folder_, "z.mp3", &path));
        ClaimedName held(claims, path);
        std::string other;
        ASSERT_TRUE(claims.ClaimFree(folder_, "z.mp3", &other));
        EXPECT_EQ(other, In("z(1).mp3"));
        claims.Release(other);
    }
    std::string again;
    ASSERT_TRUE(claims.ClaimFree(folder_, "z.mp3", &again));
    EXPECT_EQ(again, path);
    // Claim of a name nobody holds returns at once and holds it.
    claims.Release(again);
    claims.Claim(again);
    std::string next;
    ASSERT_TRUE(claims.ClaimFree(folder_, "z.mp3", &next));
    EXPECT_EQ(next, In("z(1).mp3"));
}

TEST_F(NameClaimsTest, GivesUpWhenEveryCounterIsTaken) {
    NameClaims claims;
    std::string path;
    ASSERT_TRUE(claims.ClaimFree(folder_, "w.mp3", &path));
    for (int i = 1; i <= 99; ++i)
        ASSERT_TRUE(claims.ClaimFree(folder_, "w.mp3", &path)) << i;
    EXPECT_EQ(path, In("w(99).mp3"));
    EXPECT_FALSE(claims.ClaimFree(folder_, "w.mp3", &path));
}

}  // namespace
}  // namespace job
