#pragma once
// The user's settings record and its file "settings" in the per-user store: key bindings, sound
// and display switches, volumes, opacities, zoom, the frame-rate cap, the look of pets' shots, the
// last camera angle, the last chosen world server and the last version whose notice was shown.
//
// The field names are the settings file's keys. The writer's line order and number forms are
// exact; the reader is lenient and keeps lines it does not know, which the writer writes back.

#include "keys/bindings.hpp"
#include "keys/key_index.hpp"
#include "prefs/pet_shot_look.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qlm::app {

// The settings record. A default-constructed record holds the defaults; copies are deep.
struct Settings {
  // Camera angle (radians) at which the last game left the camera.
  std::optional<double> cameraAngle;
  // The key of each binding row, in table order; KEY_NONE for none.
  BindingKeys keys = default_binding_keys();
  // Name of the world server last chosen in the menu; empty for none.
  std::string preferredServer;
  // The client version whose notice was last shown; empty for none.
  std::string seenVersion;
  // File lines with keys this reader does not know, verbatim, in file order.
  std::vector<std::string> keptLines;
  // Per binding row: the file's value when it named no bindable key and was not empty. It matters
  // only while the row has no key, and is written back in place of a key name.
  std::array<std::optional<std::string>, BINDING_COUNT> keyTexts;

  float sfxVolume = 0.8f;    // 0..1
  float musicVolume = 0.5f;  // 0..1
  bool playSFX = true;
  bool playPewPew = true;  // weapon (shot) sounds
  bool playMusic = true;
  float playerOpacity = 1.0f;  // other players, 0..1
  float petOpacity = 1.0f;     // other players' pets, 0..1
  float worldZoom = 1.0f;      // 0.9..1.3
  std::uint32_t maxFps = 0;    // frame-rate cap; 0 means no limit
  bool particles = true;
  bool shadows = true;
  bool hpBars = true;
  bool textBubbles = true;
  bool allyShots = true;
  bool petShots = true;
  bool petEffects = true;
  bool crosshair = true;
  bool damageNumbers = true;
  bool allowRotation = true;
  bool cameraCentered = true;
  bool showStatistics = false;
  bool unlockFps = false;  // present without vertical sync
  PetShotLook petShotLook = PetShotLook::Subtle;

  // The settings text read over the defaults. Never fails: malformed lines are dropped, kept or
  // mapped to defaults; values are read without control characters, as the writer writes them.
  // A text that is not valid UTF-8 gives the defaults, like a missing file.
  static Settings from_text(std::string_view text);

  // The file text of the record: "version=1", the 39 binding lines, the 16 switches, the five
  // numbers, maxFps, petShotLook, the optional lines, then the kept lines; every line ends in "\n".
  std::string to_text() const;

  // Binds `key` to the row of `action` (and `slot` for the item rows). A real key is first taken
  // from every row that holds it; KEY_NONE just clears the row. The row's kept text is dropped.
  void assign_key(BindingAction action, std::uint8_t slot, KeyIndex key);

  bool operator==(const Settings&) const = default;
};

// Writes the record as the store's file "settings". A failed write is logged by the store.
void save_settings(const Settings& settings);

// The record for this run: the store's file "settings" read over the defaults, or the defaults
// when there is no readable file. Writes nothing.
Settings load_settings();

// Number texts of the settings file: the shortest plain decimal (no exponent, no "+", no ".0")
// that reads back to the same value.
std::string shortest_decimal(float value);
std::string shortest_decimal(double value);

}  // namespace qlm::app
