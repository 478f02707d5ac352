// The side panel's two phases: its model, built before the frame's input is handled, and its
// drawing after the world view.

#include <unordered_set>
#include <variant>

#include "frame/nearby.hpp"
#include "frame/phases.hpp"
#include "hud/side_panel_draw.hpp"
#include "keys/bindings.hpp"

namespace qlm::app {
namespace {

// Slot 0 asks for the action's first binding. An action without a row gets the display name of
// KEY_NONE, so the caller always has a text to draw.
std::string bound_key_name(const Settings& settings, BindingAction action) {
  const auto row = binding_row_for_action(action, 0);
  return key_display_name(row ? settings.keys[*row] : KEY_NONE);
}

// Turns the pending invitation into the card that is drawn; without one the result is empty. Only
// the last branch fills the third field, the guild. That branch takes whatever is neither Trade
// nor Party, so a further alternative must have `inviter` and `guild` to compile, and would be
// shown as a guild invitation.
std::optional<HudInvite> invite_card(const std::optional<PendingInvite>& invite) {
  if (!invite) return std::nullopt;
  return std::visit(
      [](const auto& p) -> HudInvite {
        using T = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<T, invite::Trade>)
          return {HudInviteKind::Trade, p.partner, {}};
        else if constexpr (std::is_same_v<T, invite::Party>)
          return {HudInviteKind::Party, p.inviter, {}};
        else
          return {HudInviteKind::Guild, p.inviter, p.guild};
      },
      *invite);
}

// A null object, or one without an account id, counts as not listed, so callers can pass a failed
// lookup straight in.
bool account_in(const std::set<std::string>& accounts, const world::WorldObject* object) {
  if (!object) return false;
  const std::optional<std::string> account = account_id_text(*object);
  return account && accounts.contains(*account);
}

}  // namespace

// Needs a session, its world and the graphics to exist, as all three are dereferenced unchecked.
// The result goes into frame.panel_model, which draw_side_panel and the trade window read later in
// the frame.
void build_side_panel_model(App& app, FrameValues& frame) {
  const Game& game = *app.session;
  const world::World& world = *game.world;
  const data::Definitions& definitions = app.graphics->definitions;

  std::vector<NearbyCandidate> nearby;
  if (const world::WorldObject* player = world.player()) {
    nearby.reserve(world.objects.size());  // a crowd's candidates are most of the objects
    // Copied once into a hash set, so that the walk's checks against it needn't search the ordered
    // set for each object.
    const std::unordered_set<std::string> locked(game.locked_accounts.begin(), game.locked_accounts.end());
    NearbyPlayers walk(world, *player, definitions, locked);
    while (const std::optional<NearbyPlayer> next = walk.next_nearby_player())
      nearby.push_back({next->distance, next->in_set, next->object});
  }
  // The target is looked up by id again each frame. If the lookup gives null, both target flags
  // below come out false.
  const world::WorldObject* menu_target =
      app.player_menu_state.open ? world.find(app.player_menu_state.target) : nullptr;

  PanelGameState state;
  state.inventory_tab = app.inventory_tab;
  state.minimap_zoom = app.minimap_zoom;
  state.player_menu = app.player_menu_state;
  if (game.trade) state.trade_offer_slots = game.trade->my_offer.size();
  state.invitation = game.invite.has_value();
  state.menu_target_locked = account_in(game.locked_accounts, menu_target);
  state.menu_target_ignored = account_in(game.ignored_accounts, menu_target);
  state.nearby = nearby;
  frame.panel_model = build_side_panel_model(world, definitions, frame.layout, state);
}

// Must run after build_side_panel_model in the same frame: frame.panel_model is dereferenced here
// without a check.
void draw_side_panel(App& app, FrameValues& frame, UiCtx& ui) {
  const Game& game = *app.session;
  const world::World& world = *game.world;
  // The frame's input may have zoomed beyond this map's levels.
  const size_t levels = minimap_zoom_levels(world.width, world.height).size();
  // The last valid index is levels - 1: with 3 levels, a zoom of 5 becomes 2. The clamped value is
  // written back to the app, so the next frame's model starts from it too.
  app.minimap_zoom = std::min<uint32_t>(app.minimap_zoom, static_cast<uint32_t>(levels - 1));

  // The names are looked up at each draw, so a key changed in the settings shows without any
  // notification.
  app.nexus_key_name = bound_key_name(app.settings, action::escapeToNexus);
  app.health_potion_key_name = bound_key_name(app.settings, action::useHealthPotion);
  app.magic_potion_key_name = bound_key_name(app.settings, action::useMagicPotion);

  std::optional<HudDraggedSlot> dragged;
  if (app.dragged_slot) dragged = HudDraggedSlot{app.dragged_slot->owner, app.dragged_slot->slot};
  // Designated initializers must keep the order in which HudDrawInput declares its fields; a new
  // field has to be slotted in accordingly.
  const HudDrawInput in{.layout = frame.layout,
                        .world = world,
                        .camera_angle = game.camera_angle,
                        .model = *frame.panel_model,
                        .nexus_key = app.nexus_key_name,
                        .health_potion_key = app.health_potion_key_name,
                        .magic_potion_key = app.magic_potion_key_name,
                        .minimap_zoom = app.minimap_zoom,
                        .dragged = dragged,
                        .inventory_tab = app.inventory_tab,
                        .invite = invite_card(game.invite),
                        .pointer_x = app.pointer.x,
                        .pointer_y = app.pointer.y};
  draw_hud(ui, in, app.minimap_colours);
}

}  // namespace qlm::app
