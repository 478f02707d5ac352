#pragma once
// A running hand-over to a newly installed version; idle while none runs.

namespace qlm::app {

struct HandOver {
  bool running = false;
};

}  // namespace qlm::app
