#pragma once
// The in-game screen's state that the shell keeps; the NPC panel and the market window are the
// interface's own.

#include "hud/market.hpp"
#include "hud/npc_panel.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qlm::app {

// The in-game screen's state kept between frames.
struct GameUi {
  std::string key_labels[3];
  uint32_t minimap_zoom = 0;  // a smaller index is a closer zoom
};

}  // namespace qlm::app
