#include "client/app.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace qlm::app {

int32_t App::now_ms() const {
  // The 64-bit count wraps as a 32-bit one (after 49.7 days), so differences of times keep working.
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  return static_cast<int32_t>(static_cast<uint32_t>(std::max<int64_t>(elapsed, 0)));
}

void App::end_session() {
  session.reset();
  effects = Effects{};
}

Game& App::set_session(Game game) {
  end_session();
  session.emplace(std::move(game));
  session->effects = &effects;
  return *session;
}

WindowState window_placement(const Window& window) {
  const auto [x, y] = window.outer_position();
  const Size size = window.inner_size();
  return {x, y, size.width, size.height, window.is_maximized(), window.is_fullscreen()};
}

}  // namespace qlm::app
