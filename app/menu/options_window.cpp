/*
 * Draws the options panel and turns clicks, drags and keys into changes to the caller's Settings.
 * Each draw rebuilds the panel rectangle and hit_regions, and click looks the pointer up in them,
 * so a click acts on what was last drawn. Clicking a key cell starts a capture that handle_key
 * finishes; clicking a slider starts a drag that drag_slider continues and release ends. Toggles
 * and key rows are tied to their settings by table index, so the tables and the numbers that refer
 * to them must change together.
 */
#include "menu/options_window.hpp"

#include "gfx/text.hpp"
#include "gfx/ui.hpp"
#include "gfx/ui_colours.hpp"
#include "menu/menu_widgets.hpp"
#include "render/renderer.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace qlm::app {
namespace {

// These are positions in kTabNames, and draw stores the same numbers in the tab regions that click
// reads back.
constexpr uint8_t kControls = 0, kGraphics = 1, kVisuals = 2, kSound = 3;
constexpr uint32_t kCaptureColour = 0xFF7A3D;
constexpr uint32_t kCellHover = 0x44365F;
constexpr uint32_t kCellRest = 0x2C2244;
constexpr uint32_t kTabHover = 0x2E2448;
constexpr uint32_t kTabRest = 0x221A36;
constexpr uint32_t kTrack = 0x08060F;
constexpr uint32_t kSwitchOff = 0x2E2448;
constexpr uint32_t kTabLabelOnAccent = 0x1F0A02;
// The single-precision difference of the zoom's ends, 1.3 and 0.9.
constexpr float kZoomSpan = 0.39999998f;
// Slider position t stands for kZoomLow + kZoomSpan * t, so the ends show as 90% and 130%.
// slider_look and apply_slider are inverses of each other and must share both constants.
constexpr float kZoomLow = 0.9f;

// A pointer to member lets the same table drive drawing, flipping and resetting a switch.
struct Toggle {
  bool Settings::* field;
  std::string_view label;
};

// The order matters: 0 to 8 belong to Visuals, 9 to 12 to Graphics and 13 to 15 to Sound.
// tab_content and restore_tab_defaults both refer to rows by these numbers, so a row inserted here
// shifts them in both.
constexpr std::array<Toggle, 16> kToggles{{
    {&Settings::particles, "Particles and effects"},
    {&Settings::shadows, "Shadows"},
    {&Settings::hpBars, "Health bars"},
    {&Settings::textBubbles, "Speech balloons"},
    {&Settings::allyShots, "Other players' shots"},
    {&Settings::petShots, "Other players' pets' shots"},
    {&Settings::petEffects, "Other players' pets' effects"},
    {&Settings::crosshair, "Crosshair"},
    {&Settings::damageNumbers, "Damage numbers"},
    {&Settings::allowRotation, "Camera rotation"},
    {&Settings::cameraCentered, "Center on player"},
    {&Settings::showStatistics, "Show frame rate"},
    {&Settings::unlockFps, "Unlock frame rate (no vsync)"},
    {&Settings::playSFX, "Sound effects"},
    {&Settings::playPewPew, "Weapon sounds"},
    {&Settings::playMusic, "Music"},
}};

// The span points at the constexpr arrays below, which live as long as the program, so returning
// it by value is fine.
struct TabContent {
  ToggleId first_toggle, toggle_count, columns;
  std::span<const SliderKind> sliders;
};

constexpr std::array<SliderKind, 2> kGraphicsSliders{SliderKind::worldZoom, SliderKind::maxFps};
constexpr std::array<SliderKind, 3> kVisualsSliders{SliderKind::playerOpacity, SliderKind::petOpacity,
                                                    SliderKind::petShotLook};
constexpr std::array<SliderKind, 2> kSoundSliders{SliderKind::sfxVolume, SliderKind::musicVolume};

// Controls falls to the default, with no toggles or sliders. Its column count is still 1 because
// draw_switches_and_sliders divides by it.
TabContent tab_content(uint8_t tab) {
  switch (tab) {
    case kGraphics: return {9, 4, 1, kGraphicsSliders};
    case kVisuals: return {0, 9, 2, kVisualsSliders};
    case kSound: return {13, 3, 1, kSoundSliders};
    default: return {0, 0, 1, {}};
  }
}

constexpr std::array<std::string_view, 4> kTabNames{"Controls", "Graphics", "Visuals", "Sound"};

std::string percent_text(float value) { return fmt::format("{}%", std::lround(100 * value)); }

// Matches exactly: a rate that is not one of the steps gives nullopt rather than the nearest step.
std::optional<size_t> frame_rate_step(uint32_t fps) {
  const auto found = std::find(kFrameRateSteps.begin(), kFrameRateSteps.end(), fps);
  if (found == kFrameRateSteps.end()) return std::nullopt;
  return static_cast<size_t>(found - kFrameRateSteps.begin());
}

// `t` is the filled part of the track, from 0 at the left end to 1 at the right.
struct SliderLook {
  std::string_view label;
  float t;
  std::string value;
};

SliderLook slider_look(SliderKind kind, const Settings& s) {
  switch (kind) {
    case SliderKind::worldZoom:
      // A zoom of 1.1 gives 0.2 / 0.4, so the knob is in the middle and the text is "110%".
      return {"World zoom", (s.worldZoom - kZoomLow) / kZoomSpan, percent_text(s.worldZoom)};
    case SliderKind::maxFps: {
      const auto step = frame_rate_step(s.maxFps);
      // The 7 is the highest step index and pairs with round(7 * u) in apply_slider. A rate
      // outside the list puts the knob at the left end, yet its number is still shown.
      return {"Max frame rate", step ? static_cast<float>(*step) / 7 : 0.0f,
              s.maxFps == 0 ? std::string("No limit") : std::to_string(s.maxFps)};
    }
    case SliderKind::playerOpacity: return {"Other players", s.playerOpacity, percent_text(s.playerOpacity)};
    case SliderKind::petOpacity: return {"Other players' pets", s.petOpacity, percent_text(s.petOpacity)};
    case SliderKind::petShotLook:
      switch (s.petShotLook) {
        case PetShotLook::Hidden: return {"Pets' shots", 0.0f, "Hidden"};
        case PetShotLook::Subtle: return {"Pets' shots", 0.5f, "Subtle"};
        case PetShotLook::Normal: return {"Pets' shots", 1.0f, "Normal"};
      }
      break;
    case SliderKind::sfxVolume: return {"Effects volume", s.sfxVolume, percent_text(s.sfxVolume)};
    case SliderKind::musicVolume: return {"Music volume", s.musicVolume, percent_text(s.musicVolume)};
    case SliderKind::none: break;
  }
  // Reached for `none` and for a petShotLook outside its three named values.
  return {"", 0.0f, ""};
}

// One draw's shared measures and helpers.
struct Layout {
  UiCtx& ui;
  float k;
  double pointer_x, pointer_y;

  // Whole pixels with a floor of 9, so text stays readable on a small panel: 13 at k = 0.4 would
  // be 5 and becomes 9.
  float size(float n) const { return std::max(std::round(n * k), 9.0f); }
  bool hovered(const UiRect& r) const { return point_in(r, pointer_x, pointer_y); }
  void text(std::string_view text, float x, float y, float size, uint8_t font, uint32_t colour) const {
    draw_shadowed_text(ui, text, x, y, size, font, colour);
  }
  // Nothing is clipped: a label wider than the rectangle sticks out equally on both sides.
  void centred_text(std::string_view label, const UiRect& r, float size, uint8_t font, uint32_t colour) const {
    const float w = menu_text_width(ui, label, size, font);
    text(label, r.x + (r.w - w) / 2, r.y + (r.h - 1.22f * size) / 2, size, font, colour);
  }
  void circle(float cx, float cy, float radius, uint32_t colour) const {
    draw_rounded_rect(ui.renderer, {cx - radius, cy - radius, 2 * radius, 2 * radius}, radius, colour, 1, colour, 1);
  }
};

// Rows 0 to 19 fill the left column and the rest the right: row 23 is fourth from the top on the
// right, 90 k below y0. There is no third column, so row 40 would land on row 20. KEY_BINDINGS and
// settings.keys share the row index.
void draw_key_rows(OptionsWindow& window, const Layout& l, const Settings& settings, float x0, float y0) {
  const float k = l.k;
  for (size_t row = 0; row < BINDING_COUNT; ++row) {
    const KeyBindingDef& def = KEY_BINDINGS[row];
    const size_t column = row < 20 ? 0 : 1;
    const float cx = x0 + static_cast<float>(column) * 298 * k;
    const float ry = y0 + static_cast<float>(row % 20) * 30 * k;
    l.text(def.label, cx, ry + 5 * k, l.size(13), 0, ui_colour::kSecondaryText);

    const UiRect cell{cx + 168 * k, ry, 110 * k, 26 * k};
    // The inventory-slot action is shared by rows that differ in their slot, so the slot is
    // compared for it too; for other actions the action alone decides.
    const bool waiting = window.capture_action == def.action &&
                         (def.action != action::useInvSlot || window.capture_slot == def.slot);
    const uint32_t top = waiting ? kCaptureColour : l.hovered(cell) ? kCellHover : kCellRest;
    draw_rounded_rect(l.ui.renderer, cell, 5 * k, top, 1, scaled(top, 0.75f), 1);
    const float b = std::max(k, 1.0f);
    // The dark inner rectangle leaves a border of b, at least one pixel wide. Its corner radius
    // shrinks by the same b so that the border keeps its width around the corners.
    draw_rounded_rect(l.ui.renderer, {cell.x + b, cell.y + b, cell.w - 2 * b, cell.h - 2 * b},
                      std::max(5 * k - b, 0.0f), ui_colour::kNight, 1, ui_colour::kNight, 1);
    const float text_size = l.size(12.5f);
    if (waiting) {
      l.centred_text("Press a key…", cell, text_size, 1, ui_colour::kAccentHover);
    } else {
      l.centred_text(key_display_name(settings.keys[row]), cell, text_size, 1, ui_colour::kMainText);
    }
    // The region carries action and slot, not the row; click copies them into the capture fields
    // that the test above compares.
    window.hit_regions.push_back({OptionsHitKind::KeyCell, def.action, def.slot, {}, cell});
  }
}

void draw_switches_and_sliders(OptionsWindow& window, const Layout& l, const Settings& settings, float x0, float y0) {
  const float k = l.k;
  const TabContent content = tab_content(window.tab);
  const uint32_t columns = content.columns;
  // The content is 576 k wide, the panel's 620 less 22 on each side, with 20 k between columns.
  // One column is 576 k wide, two are 278 k each.
  const float q = (576 * k - static_cast<float>(columns - 1) * 20 * k) / static_cast<float>(columns);
  // Rows per column, rounded up: 9 toggles in 2 columns give 5, so the first column holds 0 to 4
  // and the second 5 to 8. With no toggles m is 0, but then the loop that divides by it does not
  // run.
  const uint32_t m = (content.toggle_count + columns - 1) / columns;
  for (uint32_t i = 0; i < content.toggle_count; ++i) {
    const ToggleId id = static_cast<ToggleId>(content.first_toggle + i);
    const Toggle& toggle = kToggles[id];
    // Columns fill from top to bottom: with m = 5, toggle 7 is in the second column, third row.
    const UiRect row{x0 + static_cast<float>(i / m) * (q + 20 * k), y0 + static_cast<float>(i % m) * 38 * k, q,
                          34 * k};
    if (l.hovered(row)) draw_rounded_rect(l.ui.renderer, row, 6 * k, 0xFFFFFF, 0.05f, 0xFFFFFF, 0.05f);
    l.text(toggle.label, row.x + 10 * k, row.y + 8 * k, l.size(14), 0, ui_colour::kMainText);
    const bool on = settings.*toggle.field;
    const UiRect pill{row.x + q - 56 * k, row.y + 7 * k, 44 * k, 20 * k};
    const uint32_t pill_colour = on ? ui_colour::kAccent : kSwitchOff;
    draw_rounded_rect(l.ui.renderer, pill, 10 * k, pill_colour, 1, pill_colour, 1);
    // The knob is 16 k wide in a 44 k pill, so offsets 2 and 26 leave the same 2 k margin when off
    // and on.
    const float knob_x = pill.x + (on ? 26 * k : 2 * k);
    l.circle(knob_x + 8 * k, pill.y + 2 * k + 8 * k, 8 * k, 0xFFFFFF);
    window.hit_regions.push_back({OptionsHitKind::Switch, id, 0, {}, row});
  }

  // Sliders start 10 k below the tallest toggle column; on Visuals that is 5 * 38 + 10 = 200 k
  // below y0.
  float ry = y0 + static_cast<float>(m) * 38 * k + 10 * k;
  for (const SliderKind kind : content.sliders) {
    const SliderLook look = slider_look(kind, settings);
    l.text(look.label, x0 + 10 * k, ry + 4 * k, l.size(14), 0, ui_colour::kMainText);
    const UiRect track{x0 + 200 * k, ry + 9 * k, 296 * k, 8 * k};
    draw_rounded_rect(l.ui.renderer, track, 4 * k, kTrack, 1, kTrack, 1);
    const float fill = look.t * 296 * k;
    draw_rounded_rect(l.ui.renderer, {track.x, track.y, fill, track.h}, 4 * k, ui_colour::kAccent, 1,
                      ui_colour::kAccent, 1);
    l.circle(track.x + fill, track.y + 4 * k, 8 * k, 0xFFFFFF);
    l.text(look.value, track.x + 312 * k, ry + 4 * k, l.size(13), 1, ui_colour::kSecondaryText);
    // The clickable area reaches 8 k past both ends of the track, the knob's radius, so the knob
    // can be grabbed at either end. The bare track is stored beside it because apply_slider needs
    // the real ends to work out the value.
    window.hit_regions.push_back(
        {OptionsHitKind::Slider, static_cast<uint8_t>(kind), 0, track, {track.x - 8 * k, ry, 312 * k, 26 * k}});
    ry += 40 * k;
  }
}

// Binding a key takes it from any other row: the note names the row that lost it.
std::optional<std::string> taken_key_note(const Settings& settings, BindingAction action, uint8_t slot,
                                          KeyIndex key) {
  const std::optional<size_t> target = binding_row_for_action(action, slot);
  if (!target) return std::nullopt;
  for (size_t row = 0; row < BINDING_COUNT; ++row) {
    // The target row is skipped, so giving a row the key it already has produces no note.
    if (row == *target || settings.keys[row] != key) continue;
    return fmt::format("{} now does {}; {} has no key.", key_display_name(key), KEY_BINDINGS[*target].label,
                       KEY_BINDINGS[row].label);
  }
  return std::nullopt;
}

}  // namespace

// The tab is left alone, so the window reopens on the one last used, without an old capture or
// note.
void OptionsWindow::open_window() {
  open = true;
  clear_capture();
  note.reset();
}

// Shrinks the panel to 94% of the window but never enlarges it beyond s. For 1280 by 720 and s =
// 1, height decides: 676.8 / 776 is about 0.87. The floor of 0.4 wins even where the panel then no
// longer fits.
float options_panel_scale(float width, float height, float s) {
  const float by_width = 0.94f * width / (620 * s);
  const float by_height = 0.94f * height / (776 * s);
  // std::min would hand back a NaN first argument, so the height ratio is used alone in that case.
  const float fit = std::isnan(by_width) ? by_height : std::min(by_width, by_height);
  return std::max(std::min(fit, 1.0f) * s, 0.4f);
}

// Positions outside the track clamp to its ends, and c snaps to steps of 0.05. With a track at 100
// that is 296 wide, x = 200 gives u of about 0.338 and c = 0.35, hence a volume of 35% or a zoom
// of 1.04. track.w must be above 0.
void apply_slider(SliderKind kind, UiRect track, double x, Settings& settings) {
  const float u = std::clamp((static_cast<float>(x) - track.x) / track.w, 0.0f, 1.0f);
  const float c = std::round(20 * u) / 20;
  switch (kind) {
    case SliderKind::sfxVolume: settings.sfxVolume = c; break;
    case SliderKind::musicVolume: settings.musicVolume = c; break;
    case SliderKind::playerOpacity: settings.playerOpacity = c; break;
    case SliderKind::petOpacity: settings.petOpacity = c; break;
    case SliderKind::worldZoom: settings.worldZoom = kZoomLow + kZoomSpan * c; break;
    // Uses u rather than c because the 0.05 grid would move the points where steps change: u =
    // 0.22 gives step 2, while its c of 0.2 would give step 1. The list needs an entry at index 7.
    case SliderKind::maxFps: settings.maxFps = kFrameRateSteps[static_cast<size_t>(std::round(7 * u))]; break;
    case SliderKind::petShotLook: {
      constexpr std::array<PetShotLook, 3> looks{PetShotLook::Hidden, PetShotLook::Subtle, PetShotLook::Normal};
      settings.petShotLook = looks[static_cast<size_t>(std::round(2 * u))];
      break;
    }
    case SliderKind::none: break;
  }
}

void restore_tab_defaults(uint8_t tab, Settings& settings) {
  const Settings fresh;
  // Both ends are included, so 9 to 12 here is the same range as first 9, count 4 in tab_content.
  const auto toggles = [&](ToggleId first, ToggleId last) {
    for (ToggleId id = first; id <= last; ++id) settings.*kToggles[id].field = fresh.*kToggles[id].field;
  };
  switch (tab) {
    case kControls: settings.keys = fresh.keys; break;
    case kGraphics:
      toggles(9, 12);
      settings.worldZoom = fresh.worldZoom;
      settings.maxFps = fresh.maxFps;
      break;
    case kVisuals:
      toggles(0, 8);
      settings.playerOpacity = fresh.playerOpacity;
      settings.petOpacity = fresh.petOpacity;
      settings.petShotLook = fresh.petShotLook;
      break;
    case kSound:
      toggles(13, 15);
      settings.sfxVolume = fresh.sfxVolume;
      settings.musicVolume = fresh.musicVolume;
      break;
    default: break;
  }
}

void OptionsWindow::draw(UiCtx& ui, float width, float height, float s, const Settings& settings, double pointer_x,
                         double pointer_y) {
  // Emptied before the test for `open`, so a closed window leaves nothing to hit once it has been
  // drawn.
  hit_regions.clear();
  if (!open) {
    // Without a panel, click skips its test for clicks outside, and clearing the drag keeps a
    // slider from following the pointer after the window is reopened.
    panel.reset();
    drag = SliderKind::none;
    return;
  }
  const float k = options_panel_scale(width, height, s);
  const Layout l{ui, k, pointer_x, pointer_y};
  // Rounded so that the panel starts on a whole pixel.
  const float px = std::round((width - 620 * k) / 2), py = std::round((height - 776 * k) / 2);
  panel = UiRect{px, py, 620 * k, 776 * k};
  fill_rect_around(ui.renderer, {0, 0, width, height}, window_panel_cover(*panel, k), 0x000000, 0.45f);
  draw_window_panel(ui.renderer, *panel, k);
  l.text("Options", px + 22 * k, py + 16 * k, l.size(22), 1, ui_colour::kMainText);

  for (uint8_t t = 0; t < kTabNames.size(); ++t) {
    const UiRect pill{px + 150 * k + static_cast<float>(t) * 112 * k, py + 18 * k, 104 * k, 28 * k};
    const bool current = t == tab;
    const uint32_t fill = current ? ui_colour::kAccent : l.hovered(pill) ? kTabHover : kTabRest;
    draw_rounded_rect(ui.renderer, pill, 14 * k, fill, 1, fill, 1);
    l.centred_text(kTabNames[t], pill, l.size(13), 1, current ? kTabLabelOnAccent : ui_colour::kSecondaryText);
    hit_regions.push_back({OptionsHitKind::Tab, t, 0, {}, pill});
  }

  const float x0 = px + 22 * k, y0 = py + 66 * k;
  if (tab == kControls) {
    draw_key_rows(*this, l, settings, x0, y0);
  } else {
    draw_switches_and_sliders(*this, l, settings, x0, y0);
  }

  // The note takes the place of the hint and stays until it is reset, by changing tab, clicking a
  // key cell or reopening, or until a newly bound key replaces it.
  if (note) {
    l.text(*note, x0, py + 696 * k, l.size(12), 0, ui_colour::kAccentHover);
  } else {
    l.text(tab == kControls ? "Click a key, then press the new one. Backspace clears it."
                            : "Changes apply at once.",
           x0, py + 696 * k, l.size(12), 0, ui_colour::kHint);
  }

  const float by = py + 720 * k, bh = 38 * k;
  const auto button = [&](OptionsHitKind kind, std::string_view label, uint8_t style, UiRect rect) {
    draw_button(ui, rect, label, style, l.hovered(rect), k);
    hit_regions.push_back({kind, 0, 0, {}, rect});
  };
  button(OptionsHitKind::Done, "Done", 0, {px + 478 * k, by, 120 * k, bh});
  button(OptionsHitKind::Defaults, "Defaults", 1, {px + 318 * k, by, 150 * k, bh});
  if (in_game) button(OptionsHitKind::ReturnHome, "Return home", 1, {x0, by, 150 * k, bh});
}

// Returns true when it has written to the settings, which includes a slider click that lands on
// the value already set. Closing, changing tab and starting a capture return false.
bool OptionsWindow::click(double x, double y, Settings& settings) {
  // A click outside the panel closes the window and drops a pending capture.
  if (panel && !point_in(*panel, x, y)) {
    open = false;
    clear_capture();
    return false;
  }
  const auto hit = std::find_if(hit_regions.begin(), hit_regions.end(),
                                [&](const OptionsHitRegion& r) { return point_in(r.rect, x, y); });
  if (hit == hit_regions.end()) return false;
  const OptionsHitRegion region = *hit;
  // Comes after the search, so a click on blank panel space leaves a capture waiting, while one on
  // a control cancels it. A key cell then starts its own below.
  clear_capture();
  switch (region.kind) {
    case OptionsHitKind::Tab:
      tab = region.sub;
      note.reset();
      return false;
    case OptionsHitKind::KeyCell:
      capture_action = region.sub;
      capture_slot = region.slot;
      note.reset();
      return false;
    case OptionsHitKind::Switch: {
      // The remainder keeps the index within the table whatever number the region carries.
      bool& on = settings.*kToggles[region.sub % kToggles.size()].field;
      on = !on;
      return true;
    }
    case OptionsHitKind::Slider:
      drag = static_cast<SliderKind>(region.sub);
      // The track is remembered so that the drag keeps its scale and goes on when the pointer
      // leaves the row. The value is applied at once, so a click without movement counts too.
      drag_track = region.track;
      apply_slider(drag, drag_track, x, settings);
      return true;
    case OptionsHitKind::Defaults:
      restore_tab_defaults(tab, settings);
      note = "This tab is back to its defaults; the other tabs are as they were.";
      return true;
    case OptionsHitKind::Done: open = false; return false;
    case OptionsHitKind::ReturnHome:
      open = false;
      // A flag for the caller to pick up; nothing here sets it back to false.
      return_home = true;
      return false;
  }
  return false;
}

// Takes no y, so vertical movement does not interrupt the drag.
void OptionsWindow::drag_slider(double x, Settings& settings) {
  if (open && drag != SliderKind::none) apply_slider(drag, drag_track, x, settings);
}

// Returns true if a drag was under way; a second call in a row returns false.
bool OptionsWindow::release() { return std::exchange(drag, SliderKind::none) != SliderKind::none; }

bool OptionsWindow::handle_key(KeyIndex key, Settings& settings) {
  // Ends the capture up front, so each path below leaves it ended unless it puts the action back.
  // capture_slot is not touched, which is why restoring the action is enough.
  const BindingAction pending_action = std::exchange(capture_action, action::none);
  const uint8_t pending_slot = capture_slot;
  if (pending_action == action::none) {
    const std::optional<size_t> options_row = binding_row_for_action(action::options, 0);
    // The KEY_NONE test matters when the options action has no key: its row then holds KEY_NONE
    // and would match a key event of the same value.
    if (key == key::Escape || (key != KEY_NONE && options_row && settings.keys[*options_row] == key)) open = false;
    return false;
  }
  // Tested before is_bindable_key, so during a capture Backspace clears the row and is never bound
  // to it.
  if (key == key::Backspace) {
    settings.assign_key(pending_action, pending_slot, KEY_NONE);
    return true;
  }
  // During a capture Escape just cancels it: the old key stays and the window remains open.
  if (key == key::Escape) return false;
  if (!is_bindable_key(key)) {
    capture_action = pending_action;  // still waiting
    return false;
  }
  // Must come before assign_key, while the other row still holds the key; afterwards there would
  // be no loser to name. When no other row had the key, this clears the previous note.
  note = taken_key_note(settings, pending_action, pending_slot, key);
  settings.assign_key(pending_action, pending_slot, key);
  return true;
}

}  // namespace qlm::app
