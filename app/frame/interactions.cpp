// The interactions of the game path: the interact key, the --npc hook, the options window over a
// running game and its Return home, and the effect switches the session's effects follow.

#include "frame/interactions.hpp"

#include <cmath>

#include "client/world_entry.hpp"
#include "data/definitions.hpp"
#include "frame/options_and_changelog.hpp"
#include "frame/phases.hpp"
#include "hud/npc_kind.hpp"
#include "hud/npc_panel.hpp"

namespace qlm::app {
namespace {

// The panel of an NPC; a kind that is no panel (the character changer) leaves the game after the frame.
void open_panel(App& app, FrameValues& frame, NpcKind kind) {
  const net::CharListReply* char_list = app.menu.char_list ? &*app.menu.char_list : nullptr;
  const world::World* world = app.session->world ? &*app.session->world : nullptr;
  if (open_npc_panel(kind, world, app.npc_panel, app.market, char_list, app.graphics->definitions))
    frame.leave_after_frame = true;
}

bool is_portal(const data::Definitions& definitions, const world::WorldObject& object) {
  const data::ObjectDef* def = definitions.object(object.type);
  return def && (def->object_class == data::ObjectClass::Portal ||
                 def->object_class == data::ObjectClass::GuildHallPortal);
}

// A portal within reach is entered even when a nearer container hides it from the side panel.
void enter_nearest_portal(App& app) {
  Game& game = *app.session;
  if (!game.world) return;
  const world::WorldObject* player = game.world->player();
  if (!player) return;
  const world::WorldObject* nearest = nullptr;
  double nearest_distance = 1;
  for (const auto& [id, object] : game.world->objects) {
    if (!is_portal(app.graphics->definitions, object)) continue;
    const double distance = std::hypot(object.x - player->x, object.y - player->y);
    if (distance < nearest_distance) nearest = &object, nearest_distance = distance;
  }
  if (nearest) game.use_portal(static_cast<int32_t>(nearest->id));
}

// The hook waits until the player is in the world, then opens its panel once, or is forgotten.
void run_npc_hook(App& app, FrameValues& frame) {
  if (!app.session->world || !app.session->world->player()) return;
  const std::optional<std::string> name = std::exchange(app.npc_hook, std::nullopt);
  if (!name) return;
  const NpcKind kind = queued_npc_kind(*name);
  if (kind != NpcKind::None) open_panel(app, frame, kind);
}

void copy_effect_switches(const Settings& settings, Effects& effects) {
  effects.particles_off = !settings.particles;
  effects.pets_effects_hidden = !settings.petEffects;
  effects.pets_shots_shown = settings.petShots;
  effects.pet_shot_look = settings.petShotLook;
}

}  // namespace

void interact_with_nearest(App& app, FrameValues& frame) {
  const std::optional<PanelInteraction>& offer =
      frame.panel_model ? frame.panel_model->interaction : std::optional<PanelInteraction>();
  const PanelInteractionKind kind = offer ? offer->kind : PanelInteractionKind::Container;
  Game& game = *app.session;
  switch (kind) {
    case PanelInteractionKind::Portal: game.use_portal(static_cast<int32_t>(offer->object_id)); break;
    case PanelInteractionKind::Merchant: game.send(proto::client::Buy{static_cast<int32_t>(offer->object_id)}); break;
    case PanelInteractionKind::Npc:
      open_panel(app, frame, static_cast<NpcKind>(offer->npc_kind));
      app.held_keys.clear();  // the panel has the keyboard now
      break;
    case PanelInteractionKind::Container: enter_nearest_portal(app); break;
  }
}

void run_interactions(App& app, FrameValues& frame) {
  run_npc_hook(app, frame);
  if (app.options.open) run_options_window_in_game(app);
  copy_effect_switches(app.settings, app.effects);
  if (std::exchange(app.options.return_home, false)) leave_game(app, std::nullopt);
}

}  // namespace qlm::app
