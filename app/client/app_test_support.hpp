#pragma once
// A fake window that records what the application asks of it, for the shell's tests.

#include "base/log.hpp"
#include "client/app.hpp"
#include "session/fake_link.hpp"

#include <spdlog/sinks/ostream_sink.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace qlm::app {

// A test's log, kept in a string for as long as the object lives. A fixture declares it before
// everything that starts threads (the App with its updater, the peers), so that those have ended
// before logging is set back; and it reads the text only once no other thread writes it.
class CapturedLog {
 public:
  CapturedLog() {
    base::init_logging({"info", "never", std::make_shared<spdlog::sinks::ostream_sink_mt>(stream_)});
  }
  ~CapturedLog() { base::init_logging({"info", "never", nullptr}); }
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;

  std::string text() const { return stream_.str(); }
  void clear() { stream_.str(""); }

 private:
  std::ostringstream stream_;
};

struct FakeWindow {
  Size size{1280, 800};
  bool fullscreen = false;
  bool maximized = false;
  std::pair<int32_t, int32_t> position{0, 0};
  bool visible = true;
  int redraws = 0;
  std::vector<std::string> calls;  // placement and visibility steps, in order

  std::shared_ptr<Window> window() {
    auto w = std::make_shared<Window>();
    w->inner_size = [this] { return size; };
    w->request_redraw = [this] { ++redraws; };
    w->outer_position = [this] { return position; };
    w->set_outer_position = [this](int32_t x, int32_t y) {
      calls.push_back("position " + std::to_string(x) + "," + std::to_string(y));
    };
    w->request_inner_size = [this](Size s) {
      calls.push_back("size " + std::to_string(s.width) + "x" + std::to_string(s.height));
      size = s;
    };
    w->maximize = [this] { calls.push_back("maximize"); };
    w->is_maximized = [this] { return maximized; };
    w->is_fullscreen = [this] { return fullscreen; };
    w->set_fullscreen = [this](bool on) {
      calls.push_back(on ? "fullscreen" : "windowed");
      fullscreen = on;
    };
    w->set_visible = [this](bool on) {
      calls.push_back(on ? "show" : "hide");
      visible = on;
    };
    w->focus = [this] { calls.push_back("focus"); };
    w->set_title = [this](const std::string& title) { calls.push_back("title " + title); };
    return w;
  }
};

// A session on a scripted connection, as entering a world makes it.
inline Game& start_test_game(App& app, testing::FakeNetwork& network) {
  return app.set_session(Game::create({"127.0.0.1", std::nullopt, 2050}, proto::client::Hello{},
                                      world::CharacterChoice{world::CharacterChoice::Load{1}},
                                      network.opener()));
}

// A world of 16 × 16 squares in the session, with the player's object at (x, y).
inline void put_player_in_world(Game& game, uint32_t id, double x, double y) {
  game.world.emplace(world::World::create(16, 16, "Test", 1).value());
  world::WorldObject player;
  player.id = id;
  player.x = x;
  player.y = y;
  game.world->objects[id] = player;
  game.world->player_id = id;
}

}  // namespace qlm::app
