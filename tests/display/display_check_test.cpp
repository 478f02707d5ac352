// Without a display named by the environment the client stops at once with one error line, where
// SDL would otherwise fall back to a video driver that shows nothing and run unseen.
#include "shell/display_check.hpp"
#include "support/client_run.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

namespace {

using qlm::app::check_display;
using qlm::app::DisplayEnvironment;
using testing::HasSubstr;

TEST(DisplayCheck, OnlyAnEnvironmentWithoutAnyDisplayOrChosenDriverIsRefused) {
  const struct {
    DisplayEnvironment environment;
    bool shown;
  } cases[] = {
      {{"", "", ""}, false},
      {{":0", "", ""}, true},
      {{"", "wayland-0", ""}, true},
      {{"", "", "offscreen"}, true},  // the tests' own choice of driver
      {{"", "", "dummy"}, true},
  };
  for (const auto& [environment, shown] : cases) {
    const auto checked = check_display(environment);
    EXPECT_EQ(checked.ok(), shown) << "DISPLAY=" << environment.x11_display
                                   << " WAYLAND_DISPLAY=" << environment.wayland_display
                                   << " SDL_VIDEODRIVER=" << environment.video_driver;
    if (!checked) {
      EXPECT_THAT(checked.error().text, HasSubstr("DISPLAY"));
    }
  }
}

TEST(DisplayCheck, ClientWithoutDisplayExitsWithOneErrorLine) {
  // Through env, as a user would start it; the tests' SDL_VIDEODRIVER goes too.
  qlm::testing::ClientRun client("/usr/bin/env",
                                 {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER", QLM_CLIENT_PATH});
  // A client that runs unseen would go on until it is killed.
  EXPECT_EQ(client.wait(std::chrono::seconds(30)), 1) << client.err();
  const std::string err = client.err();
  EXPECT_THAT(err, HasSubstr("no display to show the window on: neither DISPLAY nor WAYLAND_DISPLAY is set"));
  EXPECT_EQ(qlm::testing::count_of(err, "\n"), 1u) << err;
}

}  // namespace
