#include "base/platform.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

using namespace qlm::base;

namespace {

// Sets or clears an environment variable for one test and puts the old value back afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value) setenv(name, value, 1); else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1); else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace

TEST(Platform, AppDataFolderOrder) {
  ScopedEnv home("HOME", "/home/ada");
  {
    ScopedEnv appdata("APPDATA", "/data/roaming");
    ScopedEnv xdg("XDG_CONFIG_HOME", "/xdg");
    EXPECT_EQ(app_data_folder(), std::filesystem::path("/data/roaming"));
  }
  {
    ScopedEnv appdata("APPDATA", nullptr);
    ScopedEnv xdg("XDG_CONFIG_HOME", "/xdg");
    EXPECT_EQ(app_data_folder(), std::filesystem::path("/xdg"));
  }
  {
    ScopedEnv appdata("APPDATA", "");
    ScopedEnv xdg("XDG_CONFIG_HOME", "relative/not/allowed");
    EXPECT_EQ(app_data_folder(), std::filesystem::path("/home/ada/.config"));
  }
}

TEST(Platform, ExecutablePathIsThisTestAndStable) {
  init_executable_path();
  const auto& path = executable_path();
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(path.is_absolute());
  EXPECT_EQ(path.filename(), "base_test");
  EXPECT_EQ(&executable_path(), &path);
}
