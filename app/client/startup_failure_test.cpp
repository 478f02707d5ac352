// The player's words for a failed start: what is missing or what the machine lacks, what to try,
// and where the log is.
#include "client/startup_failure.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qlm::app {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(StartupFailure, EachMessageSaysWhatIsWrongAndWhatToTry) {
  struct Case {
    StartupFailure failure;
    const char* names;  // what is missing or lacking
    const char* tries;  // what to try
  };
  for (const Case c : {Case{StartupFailure::AssetsMissing, "\"assets\"", "Unzip the whole download"},
                       Case{StartupFailure::Assets, "damaged", "Unzip the whole download again"},
                       Case{StartupFailure::Graphics, "OpenGL 3.3", "Install the newest graphics driver"},
                       Case{StartupFailure::Window, "OpenGL 3.3", "Install the newest graphics driver"},
                       Case{StartupFailure::WindowSystem, "window", "Restart the computer"}}) {
    const StartupFailureMessage message = startup_failure_message(c.failure, "zarnhollow.exe", "");
    EXPECT_EQ(message.title, "Zarnhollow can't start");
    EXPECT_THAT(message.text, HasSubstr(c.names));
    EXPECT_THAT(message.text, HasSubstr(c.tries));
    EXPECT_THAT(message.text, Not(HasSubstr("log file"))) << "no log file named when there is none";
  }
  EXPECT_THAT(startup_failure_message(StartupFailure::AssetsMissing, "zarnhollow.exe", "").text,
              HasSubstr("start zarnhollow.exe from the unzipped folder"));
  EXPECT_THAT(
      startup_failure_message(StartupFailure::Graphics, "zarnhollow.exe", "C:\\Users\\p\\log.txt").text,
      HasSubstr("The details are in the log file:\nC:\\Users\\p\\log.txt"));
}

}  // namespace
}  // namespace qlm::app
