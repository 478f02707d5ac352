#pragma once
// The player menu: what its entries are called, what each runs on the game, its drawing, and the
// press on a chat sender name that leads to it (or to a whisper).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "hud/side_panel_model.hpp"
#include "keys/text_edit.hpp"

namespace qlm::data {
struct Definitions;
}

namespace qlm::app {

struct Game;

// The entry's name as the log writes it ("Teleport", "GuildInvite", ...).
std::string_view player_menu_action_name(PlayerMenuAction action);
// The entry's label as the menu shows it, and its colour.
std::string_view player_menu_label(PlayerMenuAction action);
uint32_t player_menu_label_colour(PlayerMenuAction action);

// The chat input that whispers to `name`: "/tell {name} " with the caret at its end.
TextEdit whisper_input(std::string_view name);

// Runs one chosen entry on the target (logged as "player menu: {action} {name}"); a whisper
// answers the chat input to open in place of any open one.
std::optional<TextEdit> run_player_menu_action(Game& game, PlayerMenuAction action, uint32_t target, int32_t now);

// The visible player character, other than the player, that a chat sender name names; none when
// it is out of sight, not a player character or the player.
std::optional<uint32_t> chat_name_target(const world::World& world, const data::Definitions& definitions,
                                         std::string_view name);

// Draws the menu of the model (its rectangle and its entry regions); nothing without one.
void draw_player_menu(UiCtx& ui, const SidePanelModel& model, const world::World& world, double pointer_x,
                      double pointer_y, float s);

}  // namespace qlm::app
