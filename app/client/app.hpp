#pragma once
// App: the one record that holds every piece of per-run state. Built once by app_main before the
// event loop runs, handed by reference to the event handler for every event and on to the frame
// driver; never shared with another thread and never copied. The frame end's fields (the --shot
// and --bench state, the title clock, `quit`) come from FrameEndState.

#include "audio/audio.hpp"
#include "client/account_request.hpp"
#include "client/app_event.hpp"
#include "client/hooks.hpp"
#include "gfx/frame_end.hpp"
#include "gfx/graphics.hpp"
#include "gfx/window.hpp"
#include "hud/chat_box.hpp"
#include "hud/market.hpp"
#include "hud/minimap.hpp"
#include "hud/npc_panel.hpp"
#include "hud/npc_service.hpp"
#include "hud/pause_menu_layout.hpp"
#include "hud/side_panel_model.hpp"
#include "hud/slot_actions.hpp"
#include "keys/clipboard.hpp"
#include "keys/key_index.hpp"
#include "keys/text_edit.hpp"
#include "menu/changelog_window.hpp"
#include "menu/menu_state.hpp"
#include "menu/options_window.hpp"
#include "net/reply_slot.hpp"
#include "prefs/settings.hpp"
#include "prefs/store.hpp"
#include "session/early_game.hpp"
#include "session/game.hpp"
#include "session/game_link.hpp"
#include "update/hand_over.hpp"
#include "update/resume.hpp"
#include "update/update_state.hpp"
#include "view/effects.hpp"
#include "view/ground_cache.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qlm::app {

// Input queued for the frame driver.
struct QueuedKey {
  std::optional<std::string> text;
  bool ctrl = false;
  KeyIndex key = KEY_NONE;
  bool shift = false;
  bool operator==(const QueuedKey&) const = default;
};

struct QueuedPanelKey {
  KeyIndex key = KEY_NONE;
  std::optional<std::string> text;
  bool ctrl = false, shift = false;
  bool operator==(const QueuedPanelKey&) const = default;
};

struct QueuedClick {
  static constexpr uint8_t kPress = 1;
  static constexpr uint8_t kRelease = 0;
  uint8_t kind = kPress;
  double x = 0;
  double y = 0;
  bool repeat = false;  // a press that the system counts as a later click of a double click
  bool operator==(const QueuedClick&) const = default;
};

// An item slot pressed and not yet released, and where.
struct PendingPress {
  PanelSlot slot;
  double x = 0, y = 0;
};

// The previous single press on an item slot, for double clicks.
struct LastClick {
  uint32_t owner = 0;
  uint8_t slot = 0;
  int32_t time = 0;
};

// The --say line said last: the session's world-change count then, and when.
struct LastSay {
  int32_t world_changes = 0;
  int32_t time_ms = 0;
};

struct Service {
  std::string account_base;
  std::optional<std::string> relay_base;
};

// The character list asked for while the graphics start, so that the sign-in does not wait for
// them; the sign-in takes it when it asks for the same account at the same service. A sign-in
// that plays at once opens its world connection as soon as the list comes (`world`).
struct EarlySignIn {
  std::string account_base;
  Credentials credentials;
  std::shared_ptr<net::ReplySlot> reply;
  EarlyGameHold world;
};

struct SigninFlags {
  bool unsaved_credentials = false;  // from a credentials file or a hand-over
  bool guest_account = false;
};

inline constexpr int32_t kLongAgoMs = -1'073'741'824;

struct App : FrameEndState {
  // The process's arguments, program name included; every hook and option reads them.
  std::vector<std::string> args;

  // Test hooks.
  std::optional<Point2d> walk_to_target;
  std::vector<Point2d> walk_to_waypoints;
  AimHook aim;
  std::vector<HoldStep> hold_schedule;
  std::vector<std::string> say_lines;
  bool say_given = false;
  std::optional<LastSay> last_say;
  std::vector<MouseScriptEvent> mouse_script;
  bool pointer_scripted = false;
  std::optional<int32_t> script_start_ms;
  KeyIndex last_hold_key = KEY_NONE;
  std::optional<std::string> type_text;
  std::optional<std::string> npc_hook;  // --npc: an NPC class name, taken once in the world
  std::optional<uint8_t> effect_kind;
  int32_t last_effect_ms = 0;

  // Menus, options and settings.
  Settings settings;
  MenuState menu;
  OptionsWindow options;
  ChangelogWindow changelog;
  std::optional<AccountRequest> account_request;
  // Account changes still unanswered when a later request took the pending place.
  std::vector<AccountRequest> unanswered_changes;
  std::optional<TextEdit> chat_input;
  std::optional<uint32_t> chat_scroll;
  bool version_toast_done = false;  // the version toast was decided in this run
  Clipboard clipboard = no_clipboard();

  // Game session and in-game interface. New sessions open their connections through
  // `open_game_link` (the network; tests put a scripted connection in its place) and begin with
  // `set_session`, which gives each fresh `effects` (its visual effects) as its effect sink, and
  // end with `end_session`, which drops those effects too.
  Effects effects;
  std::optional<Game> session;
  // The clock of every packet the client sends, shared with the connections' readers.
  std::shared_ptr<AnswerClock> answer_clock = std::make_shared<AnswerClock>();
  LinkOpener open_game_link = network_link_opener(answer_clock);
  bool paused = false;
  std::vector<PauseHitRegion> pause_regions;  // the buttons the pause menu drew last
  // The side panel between frames: the shown inventory page (0 Inventory, 1 Backpack), the
  // minimap's zoom index (0 is the closest), its colours, the player menu, the dragged slot and
  // the display names of the keys the panel shows.
  uint8_t inventory_tab = 0;
  uint32_t minimap_zoom = 0;
  MinimapColourCache minimap_colours;
  PlayerMenuState player_menu_state;
  std::optional<PanelSlot> dragged_slot;
  std::optional<PendingPress> pending_press;
  std::optional<LastClick> last_click;
  std::vector<SlotAction> slot_actions;  // this frame's, from the item hotkeys and the panel's presses
  std::string nexus_key_name, health_potion_key_name, magic_potion_key_name;
  std::vector<ChatNameRegion> chat_name_regions;  // the sender names the chat box drew last
  NpcPanel npc_panel;
  std::vector<QueuedPanelKey> npc_keys;
  NpcRequest npc_request;
  MarketWindow market;
  bool auto_fire = false;
  bool left_down_on_world = false;  // the last left press went to the world: it shoots
  uint32_t tell_cycle = 0;

  // Input queues, filled by the event handler and drained by the frame driver.
  std::vector<KeyIndex> pressed_keys;
  std::vector<std::string> chat_texts;
  std::vector<Point2d> right_clicks;
  std::vector<QueuedClick> clicks;
  PressChain press_chain;  // the press that began the current click, for every screen
  std::vector<QueuedKey> menu_keys;
  std::set<KeyIndex> held_keys;
  Point2d pointer;
  float wheel = 0;
  bool alt = false, shift = false, ctrl = false;
  bool pointer_hidden = false;

  // Updater and hand-over.
  HandOver hand_over;
  bool hand_over_failed = false;
  std::optional<UpdaterHandle> updater;
  std::string announced_version;
  bool updates_off_told = false;  // the player was told that the install folder cannot be written

  std::optional<Audio> audio;
  // The sound library the audio opens its output with; the SDL layer sets it.
  SoundLibrary sound_library = no_sound_library();

  // Session start-up and account.
  std::optional<Service> service;
  std::optional<EarlySignIn> early_sign_in;
  // The early world connection of the sign-in taken, until its character list is settled.
  EarlyGameHold early_game;
  std::optional<Credentials> credentials;
  std::optional<Resume> resume;
  std::optional<WindowState> resume_placement;
  SigninFlags signin_flags;

  // Window, graphics and clocks.
  EventProxy proxy;
  std::shared_ptr<Window> window;
  bool window_created_hidden = false;
  std::unique_ptr<Graphics> graphics;
  // The world view's caches (ground squares, wall meshes, kept passes, name labels), kept for the
  // run; they start empty and only the world view fills them.
  GroundTileCache world_view_caches;
  Clock::time_point start;
  Clock::time_point cap_stamp;
  uint32_t last_frame_ms = 0;
  bool world_frame_logged = false;  // the first frame that showed the world is in the log
  bool startup_failed = false;      // the run then exits with status 1

  // Milliseconds since `start`, as the signed 32-bit count the game's times use.
  int32_t now_ms() const;
  // Makes `game` the session in place of any earlier one (which the caller has finished), with
  // fresh effects as its effect sink.
  Game& set_session(Game game);
  // Drops the session (which the caller has finished) and its effects with it.
  void end_session();
};

// The window's placement as a hand-over record carries it: outer position, inner size, and
// whether it is maximized or full-screen.
WindowState window_placement(const Window& window);

}  // namespace qlm::app
