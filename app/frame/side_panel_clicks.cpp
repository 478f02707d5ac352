// The side panel's clicks: drags, Ctrl with the right button, the left presses in their order of
// precedence, and then the frame's slot actions (the item hotkeys' first).

#include <cmath>

#include "base/numbers.hpp"
#include "frame/frame_aim.hpp"
#include "frame/phases.hpp"
#include "hud/chat_box.hpp"
#include "hud/player_menu.hpp"
#include "hud/quest_board.hpp"
#include "hud/slot_actions.hpp"
#include "hud/stat_types.hpp"

namespace qlm::app {
namespace {

using namespace slot_action;

// A press becomes a drag only beyond 4 px: a move of 3 by 2 px (about 3.6) is still a click, one
// of 3 by 4 px (5) is a drag.
constexpr double kDragStartPx = 4;
constexpr int32_t kDoubleClickMs = 349;

// What one left-button event did with the pointer: went to the world (it shoots) or not.
enum class Press : uint8_t { Consumed, ToWorld };

// The handlers for one frame's clicks. The methods are const but change the App through the
// reference. It is built only when the frame has a panel model, and game() needs a session.
struct ClickStep {
  App& app;
  const SidePanelModel& model;
  const FrameLayout& layout;
  int32_t now;

  Game& game() const { return *app.session; }
  const world::World* world() const { return app.session->world ? &*app.session->world : nullptr; }
  const data::Definitions& definitions() const { return app.graphics->definitions; }
  bool on_panel(double x, double y) const { return over_side_panel(x, y, layout.height, layout.panel_x); }
  void push(SlotAction action) const { app.slot_actions.push_back(std::move(action)); }
  void open_player_menu(uint32_t id, double x, double y) const {
    app.player_menu_state = {true, id, static_cast<float>(x), static_cast<float>(y)};
  }

  // Runs once a frame, before the events, on a press that an earlier frame left pending. A press
  // and its release in the same frame therefore start no drag: the release clears pending_press
  // first.
  void start_drag() const {
    if (!app.pending_press) return;
    const PendingPress& press = *app.pending_press;
    if (std::hypot(app.pointer.x - press.x, app.pointer.y - press.y) <= kDragStartPx) return;
    // Copied before the reset, because `press` refers into pending_press.
    app.dragged_slot = press.slot;
    app.pending_press.reset();
  }

  void break_down(const Point2d& point) const {
    const PanelSlot* slot = slot_at(model, point.x, point.y);
    if (!app.ctrl || !slot || slot->item < 1) return;
    if (slot->kind != PanelSlotKind::Inventory && slot->kind != PanelSlotKind::Container) return;
    const world::World* w = world();
    const bool own = w && w->player_id && *w->player_id == slot->owner;
    // The player's own slots may be 4 to 19, which leaves out the equipment below them; another
    // holder's may be 0 to 7.
    const bool in_range = own ? slot->slot >= 4 && slot->slot <= 19 : slot->slot <= 7;
    if (!in_range) return;
    game().send(proto::client::BreakdownSlot{now, slot->slot, static_cast<int32_t>(slot->owner)});
  }

  // Ctrl on an inventory item: between the inventory page and the backpack.
  void quick_move(const PanelSlot& slot) const {
    const world::World* w = world();
    const world::WorldObject* player = w ? w->player() : nullptr;
    if (!player) return;
    // An item in slots 4 to 11 looks for room in 12 to 19, and one from the backpack in 4 to 11.
    // With 12 taken and 13 empty, an item from slot 4 goes to 13. A player without any stats
    // counts as having the first slot empty.
    const uint8_t first = slot.slot < 12 ? 12 : 4;
    std::optional<uint8_t> target;
    for (uint8_t n = first; n < first + 8 && !target; ++n)
      if (player->stats.empty() || !slot_item(*player, n)) target = n;
    const bool backpack = player->stat_int(stat::kHasBackpack).value_or(0) != 0;
    if (!target || !backpack) return;
    // The -1 tells that the target slot holds no item, which the search above has established.
    game().swap_items(now, {static_cast<int32_t>(slot.owner), slot.slot, slot.item},
                      {static_cast<int32_t>(player->id), *target, -1});
  }

  // The player menu and the trade window are drawn over the chat: a press on them is theirs,
  // never a press on a chat name under them.
  bool over_window(double x, double y) const {
    return (model.player_menu && rect_contains(*model.player_menu, x, y)) ||
           (model.trade_window && rect_contains(*model.trade_window, x, y));
  }

  // A name that resolves to an object in the world opens the player menu on it. Any other name
  // starts a whisper, which replaces whatever was being typed.
  void press_chat_name(const ChatNameRegion& region, double x, double y) const {
    const world::World* w = world();
    const std::optional<uint32_t> target = w ? chat_name_target(*w, definitions(), region.name) : std::nullopt;
    if (target)
      open_player_menu(*target, x, y);
    else
      app.chat_input = whisper_input(region.name);
  }

  // The windows lie over the panel and the world, so they are tested first; otherwise a release on
  // a window would count as a drop on the world behind it. The chat input counts only while it is
  // open.
  ReleaseArea release_area(double x, double y) const {
    const auto inside = [&](const std::optional<UiRect>& window) {
      return window && rect_contains(*window, x, y);
    };
    if (inside(model.trade_window) || inside(model.player_menu) ||
        (app.chat_input && rect_contains(chat_input_box(layout), x, y)))
      return ReleaseArea::Window;
    return on_panel(x, y) ? ReleaseArea::SidePanel : ReleaseArea::World;
  }

  void drop(const PanelSlot& source, double x, double y) const {
    if (std::optional<SlotAction> action =
            drop_action(model, definitions(), source, x, y, release_area(x, y)))
      push(std::move(*action));
  }

  Press press_slot(const PanelSlot& slot, double x, double y) const {
    if (slot.item < 1) return Press::Consumed;
    if (app.shift) {
      push(QuickUse{slot});
      return Press::Consumed;
    }
    // The same holder and slot, 0 to 349 ms later: a press at 1000 pairs with one at 1349 but not
    // with one at 1350. A remembered time ahead of `now` gives a negative difference and no pair.
    const bool double_click = app.last_click && app.last_click->owner == slot.owner &&
                              app.last_click->slot == slot.slot &&
                              base::wrap_sub(now, app.last_click->time) >= 0 &&
                              base::wrap_sub(now, app.last_click->time) <= kDoubleClickMs;
    // A first press leaves the item alone. It is remembered twice: for a second press, and as the
    // possible start of a drag.
    if (!double_click) {
      app.last_click = LastClick{slot.owner, slot.slot, now};
      app.pending_press = PendingPress{slot, x, y};
      return Press::Consumed;
    }
    const bool potion = slot.item == 0xA22 || slot.item == 0xA23;
    // A double click stores a potion, unless it already lies in the quick slot, where it is used
    // instead.
    if (potion && slot.kind != PanelSlotKind::QuickPotion)
      push(StorePotion{slot});
    else
      push(Use{slot});
    // Forgotten so that a third quick press starts a new pair and does not act on the item again.
    app.last_click.reset();
    return Press::Consumed;
  }

  // The first thing that claims the point ends the search, so the order of the tests is the order
  // of precedence. press_target() ranks buttons and slots the same way, and a change of order here
  // has to be made there too.
  Press press(double x, double y) const {
    if (app.chat_input) return Press::ToWorld;
    if (model.player_menu) {
      // The menu closes on this press whether or not it hits an entry. The entry's action is
      // queued with its own target id, so it still runs in carry_out() after the menu has closed.
      app.player_menu_state.open = false;
      for (const PanelHitRegion& region : model.regions) {
        if (region.action.tag == PanelActionTag::PlayerMenuChoice && rect_contains(region.rect, x, y)) {
          push(Panel{region.action});
          break;
        }
      }
      return rect_contains(*model.player_menu, x, y) || on_panel(x, y) ? Press::Consumed : Press::ToWorld;
    }
    // Only the window's own kinds of region are tried, so a button covered by the window cannot be
    // pressed through it. A press between its buttons is swallowed.
    if (model.trade_window && rect_contains(*model.trade_window, x, y)) {
      for (const PanelHitRegion& region : model.regions) {
        const PanelActionTag tag = region.action.tag;
        const bool trade = tag == PanelActionTag::TradeSlot || tag == PanelActionTag::TradeAccept ||
                           tag == PanelActionTag::TradeCancel;
        if (trade && rect_contains(region.rect, x, y)) {
          push(Panel{region.action});
          break;
        }
      }
      return Press::Consumed;
    }
    const PanelAction hit = hit_test(model.regions, x, y);
    if (hit.tag == PanelActionTag::NearbyPlayer) {
      open_player_menu(static_cast<uint32_t>(hit.id), x, y);
      return Press::Consumed;
    }
    if (hit.tag == PanelActionTag::MinimapZoom) {
      // Widened to 64 bits before the clamp: zoom 0 with a step of -1 becomes -1 and then 0, where
      // unsigned arithmetic would wrap to 4294967295.
      app.minimap_zoom = static_cast<uint32_t>(std::max<int64_t>(int64_t{app.minimap_zoom} + hit.step, 0));
      return Press::Consumed;
    }
    // Tried after the zoom buttons, so that a marker close to one does not take its press.
    if (const auto near = markers_near(model.markers, x, y, layout.ui); !near.empty()) {
      open_player_menu(near.front()->id, x, y);
      return Press::Consumed;
    }
    if (const PanelSlot* slot = slot_at(model, x, y)) return press_slot(*slot, x, y);
    if (hit.tag != PanelActionTag::None) {
      if (hit.tag == PanelActionTag::SelectTab) app.inventory_tab = hit.byte & 1;
      push(Panel{hit});
      return Press::Consumed;
    }
    return on_panel(x, y) ? Press::Consumed : Press::ToWorld;
  }

  // What press() would act on, for the double-click rule. Item slots (a double click uses the
  // item), tabs, zoom steps, trade slots and the world take a second press; the rest act once.
  std::optional<PressTarget> press_target(double x, double y) const {
    using Tag = PanelActionTag;
    const auto of = [](const PanelAction& action) {
      const bool repeatable =
          action.tag == Tag::SelectTab || action.tag == Tag::MinimapZoom || action.tag == Tag::TradeSlot;
      // Folds the action's fields into one number, so that two buttons of the same kind are
      // different targets: `step` lands in bits 24 to 55 and `byte` from bit 56 up.
      const uint64_t argument =
          action.id ^ (uint64_t{action.byte} << 56) ^ (uint64_t{static_cast<uint32_t>(action.step)} << 24);
      return PressTarget{PressTarget::Screen::SidePanel, static_cast<uint16_t>(action.tag), argument,
                         repeatable};
    };
    const PanelAction hit = hit_test(model.regions, x, y);
    if (hit.tag == Tag::NearbyPlayer || hit.tag == Tag::MinimapZoom) return of(hit);
    if (const PanelSlot* slot = slot_at(model, x, y)) {
      constexpr uint16_t kSlot = 0x100;
      // The holder is part of the key: slot 4 of object 1 gives 0x104, slot 4 of object 2 gives
      // 0x204.
      return PressTarget{PressTarget::Screen::SidePanel, kSlot, (uint64_t{slot->owner} << 8) | slot->slot,
                         true};
    }
    if (hit.tag != Tag::None) return of(hit);
    if (on_panel(x, y)) return std::nullopt;
    return PressTarget{PressTarget::Screen::World, 0, 0, true};
  }

  Press event(const QueuedClick& click) const {
    const double x = click.x, y = click.y;
    const bool is_press = click.kind == QueuedClick::kPress;
    // The press is consumed even when quick_move() finds no backpack or no room, so it never
    // becomes a click or a drag.
    if (is_press && app.ctrl) {
      const PanelSlot* slot = slot_at(model, x, y);
      if (slot && slot->kind == PanelSlotKind::Inventory && slot->item >= 1) {
        quick_move(*slot);
        return Press::Consumed;
      }
    }
    // Tested before press(), which gives presses to the world while the chat input is open; this
    // way another name can still replace the whisper being typed.
    if (is_press && !over_window(x, y)) {
      for (const ChatNameRegion& region : app.chat_name_regions) {
        if (rect_contains(UiRect{region.x, region.y, region.w, region.h}, x, y)) {
          press_chat_name(region, x, y);
          return Press::Consumed;
        }
      }
    }
    if (!is_press) {
      app.pending_press.reset();
      // The drag ends here whether or not the drop leads to an action.
      if (std::optional<PanelSlot> dragged = std::exchange(app.dragged_slot, std::nullopt)) drop(*dragged, x, y);
      return Press::Consumed;
    }
    return press(x, y);
  }

  // Takes the queued actions that carry_out_slot_action() hands back, which change the App or the
  // frame and not just the Game.
  void run_panel_action(const PanelAction& action, FrameValues& frame) const {
    if (action.tag == PanelActionTag::OpenNpcPanel) {
      const net::CharListReply* char_list = app.menu.char_list ? &*app.menu.char_list : nullptr;
      if (open_npc_panel(static_cast<NpcKind>(action.byte), world(), app.npc_panel, app.market, char_list,
                         definitions()))
        frame.leave_after_frame = true;
      app.held_keys.clear();  // the character stops walking
    } else if (action.tag == PanelActionTag::PlayerMenuChoice) {
      if (std::optional<TextEdit> whisper = run_player_menu_action(
              game(), static_cast<PlayerMenuAction>(action.byte), static_cast<uint32_t>(action.id), now))
        app.chat_input = std::move(*whisper);
    }
  }

  void carry_out(FrameValues& frame) const {
    // The queue is taken out first, so an action queued while these run would wait for the next
    // frame. A false result must mean a Panel action, since std::get throws on any other kind.
    for (const SlotAction& action : std::exchange(app.slot_actions, {})) {
      if (!carry_out_slot_action(game(), model, definitions(), action, now))
        run_panel_action(std::get<Panel>(action).action, frame);
    }
  }
};

}  // namespace

bool slot_being_dragged(const App& app) { return app.dragged_slot.has_value(); }

void run_side_panel_clicks(App& app, FrameValues& frame) {
  // Without a model there are no slots or buttons to hit, but a press can still go to the world.
  // The queues are emptied so that old clicks and actions do not act once a model exists.
  if (!frame.panel_model) {
    for (const QueuedClick& click : std::exchange(app.clicks, {})) {
      const bool world =
          !over_side_panel(app.pointer.x, app.pointer.y, frame.layout.height, frame.layout.panel_x);
      const std::optional<PressTarget> target =
          world ? std::optional(PressTarget{PressTarget::Screen::World, 0, 0, true}) : std::nullopt;
      // `world` is tested last, so that the press chain also hears of presses on the panel, which
      // it gets without a target.
      app.left_down_on_world =
          click.kind == QueuedClick::kPress && app.press_chain.admits(click.repeat, target) && world;
    }
    app.right_clicks.clear();
    app.slot_actions.clear();
    return;
  }
  const ClickStep step{app, *frame.panel_model, frame.layout, static_cast<int32_t>(frame.clock.now_ms)};
  // The drag has to start before the events are handled, so that a release in this frame already
  // finds the dragged slot.
  step.start_drag();
  for (const Point2d& point : std::exchange(app.right_clicks, {})) step.break_down(point);
  for (const QueuedClick& click : std::exchange(app.clicks, {})) {
    // A refused press is dropped whole: it neither acts nor shoots, and the remembered click and
    // pending press stay as they were.
    if (click.kind == QueuedClick::kPress &&
        !app.press_chain.admits(click.repeat, step.press_target(click.x, click.y))) {
      app.left_down_on_world = false;
      continue;
    }
    // Each event overwrites the flag, so the last one of the frame decides; a release always
    // clears it.
    app.left_down_on_world = step.event(click) == Press::ToWorld;
  }
  step.carry_out(frame);
}

}  // namespace qlm::app
