/*
 * Runs the log file through the real logger and reads back what reached the disk. Each run opens
 * the file in a temporary folder, installs it as the process-wide sink, logs, and then installs a
 * silent set-up to let go of it. Because that logger is shared by the whole process, the tests
 * must not run at the same time within it.
 */
#include "base/log_file.hpp"

#include "base/log.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace qlm::base;
namespace fs = std::filesystem;

namespace {

class LogFileTest : public ::testing::Test {
 protected:
  LogFileTest() {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    folder = fs::temp_directory_path() / ("qlm-log-file-" + std::to_string(stamp));
    fs::create_directories(folder);
  }
  ~LogFileTest() override {
    // Releases a sink a test may have left installed before its folder is removed.
    init_logging({"off", "never", nullptr});
    // With an error code remove_all reports failure without a filesystem exception, which must not
    // leave a destructor.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  std::string read(const char* name) const {
    // Binary mode keeps the length equal to the bytes on disk. A missing file reads as empty text.
    std::ifstream in(folder / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // One run of a program: its log goes to the file while it lasts.
  void run(const std::string& line, uint64_t limit = kLogFileLimit, int lines = 1) {
    // This local also holds the sink, so the file closes when run returns.
    auto sink = open_log_file(folder, limit);
    ASSERT_TRUE(sink.ok()) << sink.error().text;
    init_logging({"info", "never", *sink});
    for (int i = 0; i < lines; ++i) log("quillmoor").info("{}", line);
    init_logging({"off", "never", nullptr});  // the file closes with the last reference
  }

  fs::path folder;
};

TEST_F(LogFileTest, EachRunStartsAFreshLogAndKeepsTheRunBeforeBesideIt) {
  run("first run");
  EXPECT_NE(read(kLogFileName).find("quillmoor: first run"), std::string::npos);
  EXPECT_FALSE(fs::exists(folder / kOldLogFileName));
  run("second run");
  run("third run");
  const std::string current = read(kLogFileName), old = read(kOldLogFileName);
  EXPECT_NE(current.find("third run"), std::string::npos);
  EXPECT_EQ(current.find("second run"), std::string::npos);
  EXPECT_NE(old.find("second run"), std::string::npos);
  EXPECT_EQ(old.find("first run"), std::string::npos);
}

TEST_F(LogFileTest, TheLogStopsAtItsBoundWithALineSayingSo) {
  // With one-byte line ends, each line takes 143 bytes: 42 of prefix, 100 of x and the newline.
  // Six make 858, a seventh would make 1001, so the 45-byte notice follows and the file ends at
  // 903.
  run(std::string(100, 'x'), 1000, 50);
  const std::string text = read(kLogFileName);
  EXPECT_LE(text.size(), 1000u);
  EXPECT_GT(text.size(), 800u);
  EXPECT_TRUE(text.ends_with("the log is full; later lines are not written\n")) << text;
}

TEST_F(LogFileTest, AFolderThatCannotHoldTheFileIsAnError) {
  // open_log_file does not create folders. The failed move is ignored, so the error comes from
  // opening the file.
  const auto sink = open_log_file(folder / "missing");
  ASSERT_FALSE(sink.ok());
  EXPECT_NE(sink.error().text.find("log.txt"), std::string::npos) << sink.error().text;
}

}  // namespace
