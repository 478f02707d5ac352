#include "frame/run_frame.hpp"

#include "base/log.hpp"
#include "base/prof.hpp"
#include "client/account_flows.hpp"
#include "client/menu_commands.hpp"
#include "client/world_entry.hpp"
#include "frame/frame_cap.hpp"
#include "frame/nearby.hpp"
#include "frame/options_and_changelog.hpp"
#include "frame/pause_menu.hpp"
#include "frame/phases.hpp"
#include "frame/pointer.hpp"
#include "gfx/frame_end.hpp"
#include "view/world_view.hpp"

namespace qlm::app {
namespace {

// One step of the frame: its name goes to the trace, when there is one.
struct Tracer {
  FrameTrace* trace;
  void operator()(std::string_view phase) const {
    if (trace) trace->phases.push_back(phase);
  }
};

void present_frame(App& app, uint32_t now_ms) {
  FrameEndParts parts;
  parts.renderer = &app.graphics->renderer;
  if (app.session) parts.status = app.session->status;
  if (app.window) parts.set_title = app.window->set_title;
  finish_frame(app, parts, now_ms);
}

ViewSettings snapshot_view_settings(const Settings& settings) {
  ViewSettings v;
  v.shadows = settings.shadows;
  v.hp_bars = settings.hpBars;
  v.text_bubbles = settings.textBubbles;
  v.ally_shots = settings.allyShots;
  v.pet_shots = settings.petShots;
  v.pet_shot_look = static_cast<uint8_t>(settings.petShotLook);
  v.player_opacity = settings.playerOpacity;
  v.pet_opacity = settings.petOpacity;
  v.damage_numbers = settings.damageNumbers;
  return v;
}

const world::WorldObject* player_object(const App& app) {
  if (!app.session || !app.session->world) return nullptr;
  return app.session->world->player();
}

}  // namespace

namespace {

// The sprite records an arriving object may add: a player its picture, shadow, bar and a name's
// glyphs; anything else its picture and shadow.
constexpr size_t kRecordsPerPlayer = 24, kRecordsPerObject = 2;

// While an Update spreads over frames, the records of what is still to come are reserved at once,
// so that the lists grow once instead of doubling in the frames that build the crowd's looks.
void reserve_for_arrivals(render::Renderer& renderer, const Game& game, const data::Definitions& defs) {
  if (!game.deferred_update) return;
  const std::vector<proto::server::NewObject>& coming = game.deferred_update->update.new_objects;
  size_t records = renderer.previous_instance_count();
  for (size_t i = game.deferred_update->next; i < coming.size(); ++i) {
    const data::ObjectDef* def = defs.object(static_cast<uint16_t>(coming[i].object_type));
    records += def && def->player ? kRecordsPerPlayer : kRecordsPerObject;
  }
  renderer.reserve(records, 0);
}

}  // namespace

// The world view and its preparation: the camera, the view radius, the aim, the drawing, the
// post filter and the world marker. Nothing when the player's object is not in the world.
void draw_world(App& app, FrameValues& frame) {
  const world::WorldObject* player = player_object(app);
  if (!player) return;
  Game& game = *app.session;
  const world::World& world = *game.world;
  Graphics& graphics = *app.graphics;
  const uint64_t conditions = player->conditions();

  const ViewCamera camera =
      frame_camera(graphics.renderer.config.width, graphics.renderer.config.height, app.settings.worldZoom,
                   app.settings.cameraCentered, game.camera_angle, player->x + frame.shake_x, player->y + frame.shake_y);
  frame.camera = camera;
  frame.view_radius = frame_view_radius(frame.layout, camera, graphics.renderer.config.height);

  AimInput aim;
  aim.wants_to_shoot = (app.left_down_on_world && !slot_being_dragged(app)) || frame.move.fire_held;
  aim.scripted_fire = frame.move.scripted_fire;
  aim.aim_auto = app.aim.mode == AimHook::Mode::Auto;
  aim.aim_angle = app.aim.angle;
  if (aim.wants_to_shoot && aim.scripted_fire && aim.aim_auto)
    aim.auto_aim = auto_aim_angle(world, graphics.definitions);
  aim.ability_pressed = frame.ability_pressed;
  aim.pointer_x = app.pointer.x;
  aim.pointer_y = app.pointer.y;
  aim.height = frame.layout.height;
  aim.panel_x = frame.layout.panel_x;
  aim.conditions = conditions;
  aim.now_ms = frame.clock.now_ms;
  frame.aim = frame_aim(aim, camera);

  const ViewSettings& s = frame.view_settings;
  const ViewParams view{.camera = camera,
                        .sprites = graphics.sprites,
                        .definitions = graphics.definitions,
                        .world = world,
                        .effects = app.effects,
                        .floating_texts = game.floating_texts,
                        .speech_balloons = game.speech,
                        .now = static_cast<int32_t>(frame.clock.now_ms),
                        .player_opacity = s.player_opacity,
                        .pet_opacity = s.pet_opacity,
                        .shots = {s.ally_shots, s.pet_shots, s.pet_shot_look},
                        .shadows = s.shadows,
                        .health_bars = s.hp_bars,
                        .speech_balloons_on = s.text_bubbles,
                        .damage_numbers = s.damage_numbers,
                        .hallucinating = (conditions & condition_bit::kHallucinating) != 0};
  base::prof_lap("pre-world");
  reserve_for_arrivals(graphics.renderer, game, graphics.definitions);
  draw_world_view(view, graphics, app.world_view_caches);
  const PostEffect post = post_effect_for(conditions, frame.clock.now_ms, camera.tile_size);
  graphics.renderer.end_world(post.filter, post.radius);
}

namespace {

// The crosshair replaces the system pointer over the world while nothing else wants the pointer.
void update_pointer_and_crosshair(App& app, const FrameValues& frame) {
  const bool hidden =
      app.settings.crosshair && app.session && app.session->world &&
      !over_side_panel(app.pointer.x, app.pointer.y, frame.layout.height, frame.layout.panel_x) &&
      !app.paused && !app.options.open && !app.changelog.open && !app.market.open &&
      !app.npc_panel.is_open() && !slot_being_dragged(app);
  if (hidden) draw_crosshair(app.graphics->renderer, app.pointer.x, app.pointer.y, frame.layout.ui);
  set_pointer_hidden(app.window, app.pointer_hidden, hidden, "game");
}

void run_menu_path(App& app, FrameValues& frame, const Tracer& trace) {
  trace("menu");
  set_pointer_hidden(app.window, app.pointer_hidden, false, "menu");
  run_menu_keys_clicks_and_drawing(app, frame);
  present_frame(app, frame.clock.now_ms);
  trace("menu commands");
  run_menu_commands(app, std::exchange(frame.menu_commands, {}));
}

void run_game_path(App& app, FrameValues& frame, const Tracer& trace) {
  frame.view_settings = snapshot_view_settings(app.settings);
  if (app.paused) {
    trace("pause clicks");
    if (run_pause_clicks(app)) return;  // the game was dropped: nothing more this frame
  }
  if (app.session->world) {
    trace("side panel model");
    build_side_panel_model(app, frame);
  }
  trace("hotkeys");
  run_hotkeys(app, frame);
  trace("interactions");
  run_interactions(app, frame);
  if (!app.session) return;  // Return home from the options window: nothing more this frame
  trace("market clicks");
  run_market_clicks(app, frame);
  trace("npc panel input");
  run_npc_panel_input(app, frame);
  trace("side panel clicks");
  run_side_panel_clicks(app, frame);
  trace("chat texts");
  send_chat_texts(app, frame);
  base::prof_lap("pre");

  trace("poll");
  app.session->update(static_cast<int32_t>(frame.clock.now_ms), app.graphics->definitions);
  base::prof_lap("poll");
  trace("world step");
  run_world_step(app, frame);
  base::prof_lap("update");
  trace("camera angle");
  save_camera_angle_and_effect_hook(app, frame);
  trace("effects");
  run_effects(app, frame);
  base::prof_lap("effects");

  Graphics& graphics = *app.graphics;
  graphics.renderer.begin_frame();
  frame.camera.reset();
  frame.aim = FrameAim{};
  draw_world(app, frame);
  UiCtx ui = graphics.ui();
  if (frame.camera) {
    trace("world view");
    trace("quest board");
    draw_quest_board(app, frame, ui);
    base::prof_lap("quest");
  }
  if (app.session->world && frame.panel_model) {
    trace("side panel");
    base::prof_lap("pre-panel");
    draw_side_panel(app, frame, ui);
    base::prof_lap("panel");
  }
  const world::WorldObject* player = player_object(app);
  frame.player_name = player ? player->name().value_or("") : std::string_view();
  base::prof_lap("pre-chat");
  trace("chat and status");
  draw_chat_box(app, frame, ui);
  draw_counters_and_wave(app, frame, ui);
  send_view_radius_shots_and_ability(app, frame);
  draw_frame_rate_and_status(app, frame, ui);
  if (app.session) {
    trace("windows");
    draw_open_trade_window(app, frame, ui);
    draw_open_player_menu(app, frame, ui);
    draw_open_npc_panel(app, frame, ui);
    draw_open_market_window(app, frame, ui);
    base::prof_lap("chat..windows");
    draw_pointer_overlays(app, frame, ui);
    base::prof_lap("overlay");
  }
  trace("pointer");
  update_pointer_and_crosshair(app, frame);
  if (app.paused) {
    trace("pause menu");
    draw_pause_menu(app, ui, frame.layout.width, frame.layout.height);
  }
  if (app.options.open) trace("options window");
  draw_options_window(app, frame, ui);
  trace("toast and changelog");
  draw_toast_and_changelog(app, frame, ui);
  trace("present");
  present_frame(app, frame.clock.now_ms);
  // Where start-up ends for its measurement: the log's time of the first frame that showed the world.
  if (frame.camera && !std::exchange(app.world_frame_logged, true))
    base::log("quillmoor").info("first world frame");
  if (frame.leave_after_frame) {
    trace("leave");
    leave_game(app, std::nullopt);
  }
}

// The frame-rate cap's wait, before the frame opens on the answer clock: the session's answers
// sent during the wait carry the time they leave at, not the time before it. A window that cannot
// be seen waits under --bench too, as nothing it draws is seen.
void wait_for_next_frame(App& app) {
  if (!app.graphics) return;
  render::Renderer& renderer = app.graphics->renderer;
  const bool vsync = wants_vsync(app.bench.has_value(), app.settings.unlockFps);
  renderer.set_vsync(vsync);
  const bool hidden = app.window && app.window->is_hidden && app.window->is_hidden();
  if (app.bench && !hidden) return;
  const uint32_t paced = app.bench ? 0
                                   : paced_fps(app.settings.maxFps, vsync, renderer.device->vsync_refused(),
                                               renderer.device->refresh_rate());
  wait_for_frame_cap(app.cap_stamp, frame_cap_fps(paced, hidden));
}

}  // namespace

void run_frame(App& app, FrameTrace* trace) {
  wait_for_next_frame(app);
  // The readers answer at the frame's time until the frame is over.
  uint32_t now_ms = 0;
  const AnswerClockFrame answer_frame(*app.answer_clock, app.start, now_ms);
  run_frame_at(app, now_ms, trace);
}

void run_frame_at(App& app, uint32_t now_ms, FrameTrace* trace_to) {
  const Tracer trace{trace_to};
  FrameValues frame;
  frame.clock = step_frame_clock(app.last_frame_ms, now_ms);
  base::prof_begin_frame();
  trace("clock");

  settle_npc_service_replies(app, frame);
  if (app.session && app.session->ended && !app.shot_path) {
    trace("ended game");
    leave_game(app, app.session->status);
  }
  trace("account replies");
  settle_account_reply(app);
  trace("update monitor");
  run_update_monitor(app, frame);
  base::prof_lap("advance");
  trace("sound");
  run_sound_and_music(app, frame);
  trace("movement");
  frame.move = step_movement_input(app, frame.clock.now_ms);
  frame.pressed_keys = std::exchange(app.pressed_keys, {});
  // After the scripted pointer has queued its clicks: the changelog window takes them first.
  route_changelog_clicks(app);
  gather_changelog(app, frame);

  if (!app.graphics) return;  // nothing is drawn before the graphics start-up has finished

  const render::Renderer& renderer = app.graphics->renderer;
  frame.layout = frame_layout(renderer.config.width, renderer.config.height);

  if (!app.session) return run_menu_path(app, frame, trace);
  trace("game");
  run_game_path(app, frame, trace);
}

}  // namespace qlm::app
