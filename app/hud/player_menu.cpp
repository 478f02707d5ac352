/*
 * Words the player menu, runs a chosen entry on the game and draws the menu. One table, indexed by
 * the action's number, gives the log name, the label and the colour. An entry either calls the
 * game at once or, for a whisper, hands a chat input back to the caller. Drawing takes its
 * rectangles from the side panel model's regions and looks up the target's name in the world.
 */
#include "hud/player_menu.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/log.hpp"
#include "data/definitions.hpp"
#include "gfx/text.hpp"
#include "gfx/ui.hpp"
#include "hud/stat_types.hpp"
#include "session/game.hpp"

namespace qlm::app {
namespace {

constexpr int32_t kLockedList = 0;
constexpr int32_t kIgnoredList = 1;

struct EntryLook {
  std::string_view name;
  std::string_view label;
  uint32_t colour;
};

// The order must follow the numbers of PlayerMenuAction, because look_of uses them as the index.
// An action added in the middle of only one of the two would shift the labels after it.
constexpr EntryLook kEntries[] = {
    {"Teleport", "Teleport", 0xF1ECFF},     {"GuildInvite", "Invite to guild", 0xF1ECFF},
    {"Lock", "Lock", 0xF1ECFF},             {"Unlock", "Unlock", 0xF1ECFF},
    {"Whisper", "Whisper", 0xF1ECFF},       {"Trade", "Trade", 0xF1ECFF},
    {"Party", "Invite to party", 0xF1ECFF}, {"Ignore", "Ignore", 0xFF8A80},
    {"Unignore", "Unignore", 0xF1ECFF},
};

const EntryLook& look_of(PlayerMenuAction action) {
  // A number past the table, such as 200, is held to the last index, 8. The drawing casts a plain
  // byte to the action, so the value is not sure to be a named one.
  const auto index = std::min<size_t>(static_cast<size_t>(action), std::size(kEntries) - 1);
  return kEntries[index];
}

}  // namespace

std::string_view player_menu_action_name(PlayerMenuAction action) { return look_of(action).name; }
std::string_view player_menu_label(PlayerMenuAction action) { return look_of(action).label; }
uint32_t player_menu_label_colour(PlayerMenuAction action) { return look_of(action).colour; }

TextEdit whisper_input(std::string_view name) {
  TextEdit edit("/tell " + std::string(name) + " ");
  edit.max_chars = 128;
  return edit;
}

std::optional<TextEdit> run_player_menu_action(Game& game, PlayerMenuAction action, uint32_t target, int32_t now) {
  // Stays empty without a world or when the target is no longer in it. Teleport and the two lists
  // go by id and do not need it.
  std::string name;
  if (game.world) {
    if (const world::WorldObject* object = game.world->find(target)) name = object->name().value_or("");
  }
  // The name is data from the world, so it is escaped before it goes into the log line.
  base::log("quillmoor").info("player menu: {} {}", player_menu_action_name(action), base::escape_for_log(name));
  const auto id = static_cast<int32_t>(target);
  switch (action) {
    case PlayerMenuAction::Teleport:
      game.teleport(id, now);
      break;
    case PlayerMenuAction::GuildInvite:
      game.invite_to_guild(name);
      break;
    case PlayerMenuAction::Lock:
    case PlayerMenuAction::Unlock:
      // Lock passes true and Unlock false for the same list, so one call serves both directions.
      game.edit_account_list(kLockedList, action == PlayerMenuAction::Lock, id);
      break;
    case PlayerMenuAction::Whisper:
      // Nothing is sent to the game here; the caller gets the prepared input to open.
      return whisper_input(name);
    case PlayerMenuAction::Trade:
      game.request_trade(name);
      break;
    case PlayerMenuAction::Party:
      game.invite_to_party(name);
      break;
    case PlayerMenuAction::Ignore:
    case PlayerMenuAction::Unignore:
      game.edit_account_list(kIgnoredList, action == PlayerMenuAction::Ignore, id);
      break;
  }
  return std::nullopt;
}

std::optional<uint32_t> chat_name_target(const world::World& world, const data::Definitions& definitions,
                                         std::string_view name) {
  const std::optional<uint32_t> player = world.player_id;
  for (const auto& [id, object] : world.objects) {
    // Skipping the player's own object by id means a press on one's own name finds no one.
    if (player && id == *player) continue;
    const std::optional<std::string_view> object_name = object.stat_str(stat::kName);
    // The names must be equal to the letter: "ann" does not find "Ann".
    if (!object_name || *object_name != name) continue;
    const data::ObjectDef* def = definitions.object(object.type);
    // An object that merely bears the same name is passed over, and the search goes on to the next
    // one.
    if (def && def->player) return id;
  }
  return std::nullopt;
}

void draw_player_menu(UiCtx& ui, const SidePanelModel& model, const world::World& world, double pointer_x,
                      double pointer_y, float s) {
  if (!model.player_menu) return;
  const UiRect rect = *model.player_menu;
  render::Renderer& renderer = ui.renderer;
  draw_soft_shadow(renderer, rect, 8 * s, 10 * s, 0.7f / 6);
  draw_rounded_rect(renderer, rect, 8 * s, 0x44365F, 1, 0x332947, 1);
  const float k = std::max(s, 1.0f);
  draw_rounded_rect(renderer, {rect.x + k, rect.y + k, rect.w - 2 * k, rect.h - 2 * k}, std::max(8 * s - k, 0.0f),
                    0x1F1733, 0.98f, 0x161025, 0.98f);

  // The target's id is read from the first entry region, as the menu rectangle carries none.
  const auto first = std::find_if(model.regions.begin(), model.regions.end(), [](const PanelHitRegion& region) {
    return region.action.tag == PanelActionTag::PlayerMenuChoice;
  });
  if (first != model.regions.end()) {
    const world::WorldObject* target = world.find(static_cast<uint32_t>(first->action.id));
    // When the target has gone the heading is left out, while the entries below are still drawn.
    if (const std::optional<std::string_view> name = target ? target->name() : std::nullopt)
      draw_shadowed_text(ui, *name, rect.x + 10 * s, rect.y + 7 * s, ui_text_px(14, s), 1, 0xFFA36B);
  }

  const float size = ui_text_px(13, s);
  for (const PanelHitRegion& region : model.regions) {
    if (region.action.tag != PanelActionTag::PlayerMenuChoice) continue;
    const UiRect& r = region.rect;
    // Drawn before the label, so that the highlight lies under the text.
    if (rect_contains(r, pointer_x, pointer_y)) draw_rounded_rect(renderer, r, 4 * s, 0xFF7A3D, 0.22f, 0xFF7A3D, 0.22f);
    const auto action = static_cast<PlayerMenuAction>(region.action.byte);
    // The text is centred by taking 1.22 × its size as its height: size 13 in a row 24 high starts
    // (24 - 15.86) / 2 = 4.07 below the row's top.
    draw_shadowed_text(ui, player_menu_label(action), r.x + 8 * s, r.y + (r.h - 1.22f * size) / 2, size, 0,
                       player_menu_label_colour(action));
  }
}

}  // namespace qlm::app
