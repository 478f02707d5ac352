#pragma once
// The options window: a modal panel over the menu or a game that edits the settings in place, on
// four tabs (key cells with key capture, switches, sliders, Defaults per tab). Immediate mode: each
// draw rebuilds the hit regions that the next frame's presses are tested against. Every operation
// that changes the settings says so, and the caller saves them.

#include "gfx/ui.hpp"
#include "keys/bindings.hpp"
#include "keys/key_index.hpp"
#include "prefs/settings.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qlm::app {

enum class SliderKind : uint8_t { sfxVolume, musicVolume, worldZoom, maxFps, playerOpacity, petOpacity, petShotLook, none };

enum class OptionsHitKind : uint8_t { Tab, KeyCell, Switch, Slider, Defaults, Done, ReturnHome };

// A switch of the settings, by the number the options window knows it by (0..15).
using ToggleId = uint8_t;

struct OptionsHitRegion {
  OptionsHitKind kind = OptionsHitKind::Tab;
  uint8_t sub = 0;   // the tab, action tag, switch or slider kind
  uint8_t slot = 0;  // key cells of the item rows: 1..8
  UiRect track;  // sliders only
  UiRect rect;
};

// The frame-rate caps the slider steps through; 0 is no limit.
inline constexpr std::array<uint32_t, 8> kFrameRateSteps{0, 30, 60, 120, 144, 165, 240, 360};

struct OptionsWindow {
  bool open = false;
  uint8_t tab = 0;  // 0 Controls, 1 Graphics, 2 Visuals, 3 Sound; kept across openings
  bool in_game = false;
  bool return_home = false;
  BindingAction capture_action = action::none;  // none: no key capture pending
  uint8_t capture_slot = 0;
  SliderKind drag = SliderKind::none;
  UiRect drag_track;
  std::optional<UiRect> panel;
  std::vector<OptionsHitRegion> hit_regions;
  // What the last change did beyond what its row shows (a key taken from another action, a tab
  // back to its defaults); said in the footer until the next tab, capture or opening.
  std::optional<std::string> note;

  // Opening from a menu command, the pause menu or the options key: the last tab, no capture.
  void open_window();
  void clear_capture() { capture_action = action::none; }
  bool capturing() const { return capture_action != action::none; }

  void draw(UiCtx& ui, float width, float height, float s, const Settings& settings, double pointer_x,
            double pointer_y);
  // True when the settings changed.
  bool click(double x, double y, Settings& settings);
  void drag_slider(double x, Settings& settings);
  // True when the settings changed.
  bool handle_key(KeyIndex key, Settings& settings);
  // A button release: ends a drag. True when one was on (the settings are then saved).
  bool release();
};

// The panel scale for a window of width x height at UI scale s.
float options_panel_scale(float width, float height, float s);

// The value a slider takes with the pointer at x over its track.
void apply_slider(SliderKind kind, UiRect track, double x, Settings& settings);

// Restores one tab's settings from the defaults.
void restore_tab_defaults(uint8_t tab, Settings& settings);

}  // namespace qlm::app
