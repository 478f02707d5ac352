/*
 * Measures the whole milliseconds elapsed since `start`, fractions dropped, and narrows them to
 * int32_t.
 */
#include "shell/app.hpp"

#include "base/numbers.hpp"

namespace qlm::app {

int32_t App::now_ms() const {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  return base::clamp_cast<int32_t>(elapsed);
}

}  // namespace qlm::app
