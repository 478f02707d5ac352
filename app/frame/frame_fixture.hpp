#pragma once
// The application state with a game session on a scripted connection, for the frame's tests.

#include <cstdlib>

#include "session/session_fixture.hpp"
#include "shell/app.hpp"
#include "testpeer/temp_folder.hpp"

namespace qlm::app::testing {

// A fresh application-data folder named by APPDATA while the object lives.
struct TempAppData {
  testpeer::TempFolder folder;
  TempAppData() { ::setenv("APPDATA", folder.path().c_str(), 1); }
  ~TempAppData() { ::unsetenv("APPDATA"); }
};

struct FrameFixture : SessionFixture {
  App app;

  FrameFixture() { app.open_game_link = network.opener(); }

  // The player enters the fixture's map, and the session moves into the application state.
  void enter_game(int32_t now = 0) {
    enter(now);
    app.session.emplace(std::move(game));
  }

  world::WorldObject& player() { return *app.session->world->player(); }
};

}  // namespace qlm::app::testing
