#pragma once
// The frame's layout as every interface drawing of the game path receives it.

namespace qlm::app {

struct FrameLayout {
  float width = 1;   // window pixels, at least 1
  float height = 1;  // window pixels, at least 1
  float ui = 1;      // the interface scale
  float panel_x = 0;  // left edge of the side panel, window pixels
};

}  // namespace qlm::app
