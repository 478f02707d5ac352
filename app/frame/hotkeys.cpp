// The hotkeys of the game: each key pressed since the last frame does what its binding row says.
// Movement, rotation and the chat keys are handled elsewhere (held keys, the event handler).

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

#include "frame/interactions.hpp"
#include "frame/options_and_changelog.hpp"
#include "frame/phases.hpp"
#include "keys/bindings.hpp"

namespace qlm::app {
namespace {

static_assert(key::Numpad0 == 84 && key::NumpadAdd == 94 && key::NumpadSubtract == 113);

struct Hotkey {
  BindingAction action = action::none;
  uint8_t slot = 0;
};

// The first row bound to the key wins; three numpad keys have a meaning of their own while unbound.
Hotkey hotkey_for(const BindingKeys& keys, KeyIndex key) {
  if (const auto row = binding_row_for_key(keys, key)) return {KEY_BINDINGS[*row].action, KEY_BINDINGS[*row].slot};
  switch (key) {
    case key::Numpad0: return {action::interact, 0};
    case key::NumpadAdd: return {action::miniMapZoomIn, 0};
    case key::NumpadSubtract: return {action::miniMapZoomOut, 0};
    default: return {};
  }
}

void error_line(Game& game, std::string_view text, uint32_t now_ms) {
  game.add_chat_line("*Error*", "", text, 0, 0, -1, static_cast<int32_t>(now_ms));
}

const std::string* map_name(const Game& game) {
  return game.session.map_info ? &game.session.map_info->name : nullptr;
}

// A place the server takes the player to on a chat command, unless the player is there already.
void place_command(Game& game, std::string_view place, std::string_view shown, std::string_view command,
                   uint32_t now_ms) {
  const std::string* here = map_name(game);
  if (here && *here == place) {
    error_line(game, fmt::format("You're already in the {}.", shown), now_ms);
  } else {
    game.say(command);
  }
}

void escape_to_nexus(Game& game, uint32_t now_ms) {
  const std::string* here = map_name(game);
  if (!here) return;
  if (*here == "Nexus")
    error_line(game, "You're already in the Nexus.", now_ms);
  else
    game.escape();
}

// The n-th slot of the inventory page the side panel shows, used when it holds an item.
void use_inventory_slot(App& app, const FrameValues& frame, uint8_t n) {
  if (!frame.panel_model) return;
  const auto& slots = frame.panel_model->slots;
  const auto found = std::find_if(slots.begin(), slots.end(), [&](const PanelSlot& slot) {
    return slot.kind == PanelSlotKind::Inventory && slot.page_index == n;
  });
  if (found != slots.end() && found->item >= 1) app.slot_actions.push_back(slot_action::Use{*found});
}

void toggle_and_save(Settings& settings, bool& value) {
  value = !value;
  save_settings(settings);
}

void run_hotkey(App& app, FrameValues& frame, Hotkey hotkey) {
  Game& game = *app.session;
  const uint32_t now_ms = frame.clock.now_ms;
  switch (hotkey.action) {
    case action::useSpecial: frame.ability_pressed = true; break;
    case action::interact: interact_with_nearest(app, frame); break;
    case action::escapeToNexus: escape_to_nexus(game, now_ms); break;
    case action::autofireToggle: app.auto_fire = !app.auto_fire; break;
    case action::useHealthPotion: game.drink_quick_potion(static_cast<int32_t>(now_ms), 0); break;
    case action::useMagicPotion: game.drink_quick_potion(static_cast<int32_t>(now_ms), 1); break;
    case action::useInvSlot: use_inventory_slot(app, frame, hotkey.slot); break;
    case action::miniMapZoomIn: app.minimap_zoom -= std::min<uint32_t>(app.minimap_zoom, 1); break;
    case action::miniMapZoomOut: ++app.minimap_zoom; break;  // the panel clamps it to the map's levels
    case action::options:
      open_options_in_game(app);
      break;
    case action::switchTabs: app.inventory_tab = static_cast<uint8_t>(1 - app.inventory_tab); break;
    case action::toggleCentering: toggle_and_save(app.settings, app.settings.cameraCentered); break;
    case action::togglePerformanceStats: toggle_and_save(app.settings, app.settings.showStatistics); break;
    case action::reconVault: place_command(game, "Vault", "Vault", "/vault", now_ms); break;
    case action::reconRealm: place_command(game, "Realm", "Realm", "/realm", now_ms); break;
    case action::reconGuildHall: place_command(game, "GuildHall", "Guild Hall", "/ghall", now_ms); break;
    case action::partyInviteWorld: game.say("/pinviteworld"); break;
    case action::partyJoinWorld: game.say("/pjoin"); break;
    default: break;  // held keys and chat keys
  }
}

}  // namespace

void run_hotkeys(App& app, FrameValues& frame) {
  for (const KeyIndex key : frame.pressed_keys) {
    if (!app.session) return;
    run_hotkey(app, frame, hotkey_for(app.settings.keys, key));
  }
}

}  // namespace qlm::app
