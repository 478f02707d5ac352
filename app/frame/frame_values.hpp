#pragma once
// What one frame builds for its own phases: the clock, the layout, the movement input, the keys
// pressed since the last frame and what the game path computes on the way. Lives for one frame.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/frame_aim.hpp"
#include "frame/frame_clock.hpp"
#include "frame/movement.hpp"
#include "hud/side_panel_model.hpp"
#include "keys/key_index.hpp"
#include "menu/menu_state.hpp"
#include "release/changelog.hpp"
#include "view/camera.hpp"
#include "view/frame_layout.hpp"

namespace qlm::app {

// The settings the world view reads, copied once at the start of the game path.
struct ViewSettings {
  float player_opacity = 1, pet_opacity = 1;
  uint8_t pet_shot_look = 0;
  bool shadows = true, hp_bars = true, text_bubbles = true, ally_shots = true, pet_shots = true;
  bool damage_numbers = true;
};

struct FrameValues {
  FrameClock clock;
  FrameLayout layout;
  MoveInput move;
  std::vector<KeyIndex> pressed_keys;  // taken from App for the hotkeys
  ViewSettings view_settings;
  std::optional<SidePanelModel> panel_model;  // the side panel's layout of this frame
  double shake_x = 0, shake_y = 0;   // the screen shake's offset of the view centre
  std::optional<ViewCamera> camera;  // snapped; present while the world is drawn
  double view_radius = 0;
  FrameAim aim;
  bool ability_pressed = false;  // the useSpecial key was pressed in this frame's hotkeys
  std::string_view player_name;
  float counters_height = 0;  // used by the stat counters at the top right of the world area
  bool leave_after_frame = false;
  std::vector<MenuCommand> menu_commands;  // raised by the menu path's keys and clicks
  // While the changelog window is open: what it lists, and the version ready to take over.
  std::vector<release::Entry> changelog_entries;
  std::optional<std::string> ready_version;
};

// The names of the phases a frame ran, in order; tests read it.
struct FrameTrace {
  std::vector<std::string_view> phases;
};

}  // namespace qlm::app
