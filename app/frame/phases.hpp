#pragma once
// The phases of a frame that live in files of their own, in the order the frame runs them.

#include "client/app.hpp"
#include "frame/frame_values.hpp"

namespace qlm::app {

// Whether an inventory slot is being dragged (the pointer then carries the item, not the aim).
bool slot_being_dragged(const App& app);

// Before the paths part, on every frame.
void settle_npc_service_replies(App& app, FrameValues& frame);
void run_update_monitor(App& app, FrameValues& frame);
// After the clicks that may open it: what the open changelog window lists.
void gather_changelog(App& app, FrameValues& frame);
void run_sound_and_music(App& app, FrameValues& frame);

// The menu path.
void run_menu_keys_clicks_and_drawing(App& app, FrameValues& frame);

// The game path before the session poll.
void build_side_panel_model(App& app, FrameValues& frame);
void run_hotkeys(App& app, FrameValues& frame);
void run_interactions(App& app, FrameValues& frame);
void run_market_clicks(App& app, FrameValues& frame);
void run_npc_panel_input(App& app, FrameValues& frame);
void run_side_panel_clicks(App& app, FrameValues& frame);
void send_chat_texts(App& app, FrameValues& frame);

// The game path after the session poll.
void run_world_step(App& app, FrameValues& frame);
void save_camera_angle_and_effect_hook(App& app, FrameValues& frame);
void run_effects(App& app, FrameValues& frame);
// The world view and its preparation: the camera, the view radius, the aim, the drawing, the
// post filter and the world marker. Nothing when the player's object is not in the world.
void draw_world(App& app, FrameValues& frame);
void draw_quest_board(App& app, FrameValues& frame, UiCtx& ui);
void draw_side_panel(App& app, FrameValues& frame, UiCtx& ui);
void draw_chat_box(App& app, FrameValues& frame, UiCtx& ui);
void draw_counters_and_wave(App& app, FrameValues& frame, UiCtx& ui);
void send_view_radius_shots_and_ability(App& app, FrameValues& frame);
void draw_frame_rate_and_status(App& app, FrameValues& frame, UiCtx& ui);
// The game's windows, in this order, each drawn only while open.
void draw_open_trade_window(App& app, FrameValues& frame, UiCtx& ui);
void draw_open_player_menu(App& app, FrameValues& frame, UiCtx& ui);
void draw_open_npc_panel(App& app, FrameValues& frame, UiCtx& ui);
void draw_open_market_window(App& app, FrameValues& frame, UiCtx& ui);
void draw_pointer_overlays(App& app, FrameValues& frame, UiCtx& ui);
// Over everything else: the options window (regions rebuilt, nothing drawn while it is closed),
// then the update toast and the changelog window.
void draw_options_window(App& app, FrameValues& frame, UiCtx& ui);
void draw_toast_and_changelog(App& app, FrameValues& frame, UiCtx& ui);

}  // namespace qlm::app
