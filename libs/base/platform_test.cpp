/*
 * Sets environment variables through scoped helpers and checks which one decides the data folder,
 * then checks that the executable's path is absolute and stays the same object. The folder is
 * looked up on each call, so one test can try several environments in turn.
 */
#include "base/platform.hpp"

#include <gtest/gtest.h>

#include "base/testing/scoped_env.hpp"

using namespace qlm::base;
using qlm::base::testing::ScopedEnv;

#ifdef _WIN32
// Only APPDATA counts, read as wide text; the other systems' variables do not.
TEST(Platform, AppDataFolderIsAppDataAlone) {
  ScopedEnv xdg("XDG_CONFIG_HOME", "C:\\xdg");
  ScopedEnv home("HOME", "C:\\home");
  {
    ScopedEnv appdata("APPDATA", "C:\\Users\\Zoë 北\\AppData\\Roaming");
    EXPECT_EQ(app_data_folder(), std::filesystem::path(u8"C:\\Users\\Zoë 北\\AppData\\Roaming"));
  }
  ScopedEnv appdata("APPDATA", std::nullopt);
  EXPECT_EQ(app_data_folder(), std::nullopt);
}
#else
TEST(Platform, AppDataFolderOrder) {
  // Set for the whole test, so the last block has a known fallback.
  ScopedEnv home("HOME", "/home/ada");
  {
    ScopedEnv appdata("APPDATA", "/data/roaming");
    ScopedEnv xdg("XDG_CONFIG_HOME", "/xdg");
    EXPECT_EQ(app_data_folder(), std::filesystem::path("/data/roaming"));
  }
  {
    ScopedEnv appdata("APPDATA", std::nullopt);
    ScopedEnv xdg("XDG_CONFIG_HOME", "/xdg");
    EXPECT_EQ(app_data_folder(), std::filesystem::path("/xdg"));
  }
  {
    // The empty APPDATA counts as unset and the relative XDG path is refused, which leaves .config
    // under HOME.
    ScopedEnv appdata("APPDATA", "");
    ScopedEnv xdg("XDG_CONFIG_HOME", "relative/not/allowed");
    EXPECT_EQ(app_data_folder(), std::filesystem::path("/home/ada/.config"));
  }
}
#endif

TEST(Platform, ExecutablePathIsThisTestAndStable) {
  init_executable_path();
  const auto& path = executable_path();
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(path.is_absolute());
  EXPECT_EQ(path.stem(), "base_test");
  // Equal addresses show that the second call returns the cached path rather than a new reading.
  EXPECT_EQ(&executable_path(), &path);
}
