#pragma once
// Draws the whole side panel of a frame from its model: background, minimap, portrait, name and
// class, the three bars, the cards with their slots and tabs, the stat rows, the bottom card and
// the buttons. Registers nothing: every region is already in the model.

#include <cstdint>
#include <optional>
#include <string_view>

#include "view/frame_layout.hpp"

namespace qlm::world {
class World;
}

namespace qlm::app {

struct UiCtx;
struct SidePanelModel;
struct MinimapColourCache;

enum class HudInviteKind : uint8_t { Trade = 0, Party = 1, Guild = 2 };

struct HudInvite {
  HudInviteKind kind = HudInviteKind::Trade;
  std::string_view inviter;
  std::string_view guild;
};

// The slot whose item is being dragged, by its owner and slot number.
struct HudDraggedSlot {
  uint32_t owner = 0;
  uint8_t slot = 0;
};

struct HudDrawInput {
  const FrameLayout& layout;
  const world::World& world;
  double camera_angle = 0;
  const SidePanelModel& model;
  // Display names of the keys bound to escapeToNexus, useHealthPotion and useMagicPotion.
  std::string_view nexus_key = {}, health_potion_key = {}, magic_potion_key = {};
  uint32_t minimap_zoom = 0;
  std::optional<HudDraggedSlot> dragged = std::nullopt;
  uint8_t inventory_tab = 0;
  std::optional<HudInvite> invite = std::nullopt;
  double pointer_x = 0, pointer_y = 0;
};

void draw_hud(UiCtx& ui, const HudDrawInput& in, MinimapColourCache& minimap_colours);

// The stat row's text sizes: value s(13) and boost s(10), shrunk together to fit 50·ui, floored,
// never below 8 and 7.
struct StatTextSizes {
  float value = 0, boost = 0;
};
StatTextSizes fit_stat_sizes(float ui, float value_width_at_full, float boost_width_at_full);

}  // namespace qlm::app
