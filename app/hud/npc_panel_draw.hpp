#pragma once
// Draws the open NPC panel over everything else of the game and registers its click regions,
// which the next frame's clicks are tested against.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "hud/npc_panel.hpp"

namespace qlm::world {
struct WorldObject;
}

namespace qlm::app {

struct UiCtx;

// One row of the potion storage: its name, the potion's item type (for the icon) and its bar colour.
struct StoragePotion {
  std::string_view name;
  uint16_t item_type = 0;
  uint32_t bar_colour = 0;
};
extern const std::array<StoragePotion, 8> storage_potions;

// The panel's size in design pixels for what it shows now; zero for a closed panel.
struct NpcPanelSize {
  float width = 0, height = 0;
};
NpcPanelSize npc_panel_size(const NpcPanelKind& kind);

// Draws the panel centred in the window of w × h pixels at the UI scale `ui`, shrunk to fit;
// rebuilds `hits` and sets `rect` (none for a closed panel). `player` gives the stats shown.
void draw_npc_panel(NpcPanel& panel, UiCtx& ui, float w, float h, float ui_scale, const world::WorldObject* player,
                    float pointer_x, float pointer_y, uint32_t now_ms);

// What the board shows in place of its text: "Loading…" before it has one, "The board is empty."
// for a blank one, nothing while it is edited or has text to show.
std::optional<std::string_view> board_placeholder(const npc_panel::Board& board);

// A solid rectangle in the accent colour, for carets.
void draw_accent_rect(UiCtx& ui, float x, float y, float w, float h);

// The label as it fits `available` pixels measured in `font` at `px`: unchanged when it fits,
// else cut from the end with "…" added ("…" alone when nothing of it fits).
std::string fit_label(UiCtx& ui, std::string_view label, uint32_t px, uint8_t font, float available);

}  // namespace qlm::app
