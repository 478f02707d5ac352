#pragma once
// The card shown beside the pointer over another player: name, star rank, level and class, guild,
// health and mana bars and the four worn items.

#include <cstdint>
#include <string_view>

namespace qlm::world {
struct WorldObject;
}

namespace qlm::app {

struct UiCtx;

// Where a card's content sits: its left edge, inner width and padding, at scale s.
struct CardContext {
  float x = 0;
  float width = 0;
  float padding = 0;
  float s = 1;
};

// Opens right of and below the pointer, or left of it near the right edge, and never leaves the
// window's bottom or left edge.
void draw_player_card(UiCtx& ui, float width, float height, float s, const world::WorldObject& player,
                      double px, double py);
void draw_card_bar(const CardContext& card, UiCtx& ui, float y, std::string_view label, uint32_t colour,
                   int32_t value, int32_t maximum);

// The card's top-left corner for a pointer at (px, py) in a window of width × height.
struct CardPlace {
  float x = 0, y = 0;
};
CardPlace player_card_place(float width, float height, float s, double px, double py);

}  // namespace qlm::app
