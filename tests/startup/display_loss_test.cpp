// The client program in the local world when its X server goes away: it ends through its ordinary
// end, with every thread joined (the world connection's, the account requests', the updater's),
// instead of being ended by the window system's library from inside a call.
#include "base/testing/test_process.hpp"
#include "local_world.hpp"
#include "testpeer/temp_folder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using qlm::base::testing::TestProcess;
using testing::HasSubstr;
using testing::Not;

// An X server of the test's own, which the test may end at any time.
struct OwnXServer {
  qlm::testpeer::TempFolder folder;
  std::optional<TestProcess> process;
  std::string display;

  OwnXServer() {
    // Xvfb picks a free display number and writes it once it takes connections.
    const std::string command = "exec Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3> '" +
                                (folder / "display").string() + "'";
    auto started = TestProcess::start(
        "/bin/sh", {"-c", command}, {.stdout_file = folder / "xvfb.log", .stderr_file = folder / "xvfb.err"});
    if (!started) {
      ADD_FAILURE() << started.error().text;
      return;
    }
    process = std::move(*started);
    for (int i = 0; i < 300 && display.empty(); ++i) {
      std::this_thread::sleep_for(100ms);
      std::string number = qlm::testing::read_file(folder / "display");
      std::erase_if(number, [](char c) { return c < '0' || c > '9'; });
      if (!number.empty()) display = ":" + number;
    }
    EXPECT_FALSE(display.empty()) << qlm::testing::read_file(folder / "xvfb.err");
  }

  // A server ended by a kill leaves its socket and lock file behind.
  void remove_leftovers() const {
    std::error_code ignored;
    std::filesystem::remove("/tmp/.X11-unix/X" + display.substr(1), ignored);
    std::filesystem::remove("/tmp/.X" + display.substr(1) + "-lock", ignored);
  }
};

// Waits (bounded) for `text` in the run's standard error.
bool logged(const qlm::testing::ClientRun& client, const std::string& text, std::chrono::seconds limit) {
  for (const auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;
       std::this_thread::sleep_for(100ms)) {
    if (client.err().find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(DisplayLoss, TheXServersEndEndsTheProgramThroughItsOrdinaryEnd) {
  const qlm::startup_test::LocalWorld local;
  ASSERT_TRUE(local.ready());
  OwnXServer x_server;
  ASSERT_FALSE(x_server.display.empty());
  qlm::testpeer::TempFolder folder;
  std::ofstream(folder / "credentials.txt") << "email: tester@zarnhollow.test\npassword: lantern\n";

  qlm::testing::ClientRun client(QLM_CLIENT_PATH, local.play_at_once((folder / "credentials.txt").string()),
                                 "", {}, {"QLM_LOG_STYLE=never", "DISPLAY=" + x_server.display});
  ASSERT_TRUE(logged(client, "first world frame", 90s)) << client.err();
  x_server.process->kill();
  x_server.remove_leftovers();

  // Status 1, as when the window system's library ended it, but after the ordinary end (under the
  // thread sanitizer a thread left running at exit is a report).
  EXPECT_EQ(client.wait(60s), 1) << client.err();
  const std::string log = client.err();
  EXPECT_THAT(log, HasSubstr("the connection to the display was lost")) << "the program saw the loss itself";
  EXPECT_THAT(log, Not(HasSubstr("threads still running")));
  EXPECT_THAT(log, Not(HasSubstr("Sanitizer")));
}

}  // namespace
