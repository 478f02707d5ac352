#include "prefs/settings.hpp"

#include "base/decimal.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "prefs/store.hpp"
#include "prefs/text_lines.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace qlm::app {
namespace {

// The 16 switches in the writer's order.
struct SwitchField {
  std::string_view key;
  bool Settings::*field;
};
constexpr SwitchField kSwitches[] = {
    {"particles", &Settings::particles},
    {"shadows", &Settings::shadows},
    {"hpBars", &Settings::hpBars},
    {"textBubbles", &Settings::textBubbles},
    {"allyShots", &Settings::allyShots},
    {"petShots", &Settings::petShots},
    {"petEffects", &Settings::petEffects},
    {"crosshair", &Settings::crosshair},
    {"damageNumbers", &Settings::damageNumbers},
    {"allowRotation", &Settings::allowRotation},
    {"cameraCentered", &Settings::cameraCentered},
    {"showStatistics", &Settings::showStatistics},
    {"unlockFps", &Settings::unlockFps},
    {"playSFX", &Settings::playSFX},
    {"playPewPew", &Settings::playPewPew},
    {"playMusic", &Settings::playMusic},
};

// The five 32-bit numbers in the writer's order, with their range and what an unreadable value
// gives (none: the field keeps its value).
struct NumberField {
  std::string_view key;
  float Settings::*field;
  float min;
  float max;
  std::optional<float> if_unreadable;
};
const NumberField kNumbers[] = {
    {"sfxVolume", &Settings::sfxVolume, 0.0f, 1.0f, std::nullopt},
    {"musicVolume", &Settings::musicVolume, 0.0f, 1.0f, std::nullopt},
    {"worldZoom", &Settings::worldZoom, 0.9f, 1.3f, 1.0f},
    {"playerOpacity", &Settings::playerOpacity, 0.0f, 1.0f, 1.0f},
    {"petOpacity", &Settings::petOpacity, 0.0f, 1.0f, 1.0f},
};

constexpr std::string_view kPetShotLookNames[] = {"Normal", "Subtle", "Hidden"};

// A decimal number filling the whole text (the program's one decimal reader: beyond the range it
// is infinity or zero); NaN does not read.
template <class Float>
std::optional<Float> read_decimal(std::string_view text) {
  const std::optional<Float> value = base::parse_decimal<Float>(text);
  if (!value || std::isnan(*value)) return std::nullopt;
  return value;
}

// Decimal digits with an optional leading "+"; anything else, or more than 32 bits, gives 0.
std::uint32_t read_max_fps(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return 0;
  }
  std::uint32_t value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc{} && ptr == text.data() + text.size() ? value : 0;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

PetShotLook read_pet_shot_look(std::string_view text) {
  for (std::size_t i = 0; i < std::size(kPetShotLookNames); ++i) {
    if (equals_ignoring_ascii_case(text, kPetShotLookNames[i])) return static_cast<PetShotLook>(i);
  }
  return PetShotLook::Subtle;
}

std::optional<std::size_t> binding_row_of_settings_key(std::string_view key) {
  for (std::size_t row = 0; row < BINDING_COUNT; ++row) {
    if (KEY_BINDINGS[row].settings_key == key) return row;
  }
  return std::nullopt;
}

template <class Float>
std::string shortest_fixed(Float value) {
  // The shortest fixed form of any double is at most some 330 characters (sign, "0.", 307 zeros
  // and 17 digits for the smallest normal number).
  char buffer[512];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string shortest_decimal(float value) { return shortest_fixed(value); }
std::string shortest_decimal(double value) { return shortest_fixed(value); }

Settings Settings::from_text(std::string_view input) {
  // A per-user file that is not UTF-8 counts as absent, as the store reads it.
  if (!base::is_valid_utf8(input)) return Settings{};

  Settings s;
  std::array<bool, BINDING_COUNT> present{};
  for (std::string_view line : split_lines(input)) {
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = base::trim_white_space(line.substr(0, equals));
    // The writer leaves control bytes out of every value: reading without them makes what is
    // read what the writer writes back.
    const std::string printable = without_control_bytes(line.substr(equals + 1));
    const std::string_view value = base::trim_white_space(printable);

    if (const auto row = binding_row_of_settings_key(key)) {
      present[*row] = true;
      const auto bound = bindable_key_by_name(value);
      s.keys[*row] = bound.value_or(KEY_NONE);
      // A kept text matters only while the row has no key; a named key supersedes it.
      if (bound) {
        s.keyTexts[*row].reset();
      } else if (!value.empty()) {
        s.keyTexts[*row] = std::string(value);
      }
      continue;
    }
    if (const auto* sw = std::find_if(std::begin(kSwitches), std::end(kSwitches),
                                      [&](const SwitchField& f) { return f.key == key; });
        sw != std::end(kSwitches)) {
      s.*sw->field = value == "1";
      continue;
    }
    if (const auto* num = std::find_if(std::begin(kNumbers), std::end(kNumbers),
                                       [&](const NumberField& f) { return f.key == key; });
        num != std::end(kNumbers)) {
      if (const auto read = read_decimal<float>(value)) {
        s.*num->field = std::clamp(*read, num->min, num->max);
      } else if (num->if_unreadable) {
        s.*num->field = *num->if_unreadable;
      }
      continue;
    }
    if (key == "maxFps") {
      s.maxFps = read_max_fps(value);
    } else if (key == "petShotLook") {
      s.petShotLook = read_pet_shot_look(value);
    } else if (key == "cameraAngle") {
      const auto angle = read_decimal<double>(value);
      s.cameraAngle = angle && std::isfinite(*angle) ? angle : std::nullopt;
    } else if (key == "preferredServer") {
      s.preferredServer = value;
    } else if (key == "seenVersion") {
      s.seenVersion = value;
    } else if (key != "version") {
      // Verbatim, except for carriage returns at its end: the file written back has line feeds only.
      std::string_view kept = line;
      while (kept.ends_with('\r')) kept.remove_suffix(1);
      s.keptLines.emplace_back(kept);
    }
  }

  // A key that the file gives to one row is taken from rows that hold it only by default; rows
  // that the file names keep what it gives them, even the same key twice.
  std::vector<KeyIndex> named;
  for (std::size_t row = 0; row < BINDING_COUNT; ++row) {
    if (present[row] && s.keys[row] != KEY_NONE) named.push_back(s.keys[row]);
  }
  for (std::size_t row = 0; row < BINDING_COUNT; ++row) {
    if (!present[row] && std::find(named.begin(), named.end(), s.keys[row]) != named.end()) {
      s.keys[row] = KEY_NONE;
    }
  }
  return s;
}

std::string Settings::to_text() const {
  std::string out = "version=1\n";
  // Texts such as a server's name come from outside: a line feed in one would add lines.
  auto line = [&out](std::string_view key, std::string_view value) {
    out.append(key).append("=").append(without_control_bytes(value)).append("\n");
  };
  for (std::size_t row = 0; row < BINDING_COUNT; ++row) {
    if (keys[row] != KEY_NONE) {
      line(KEY_BINDINGS[row].settings_key, key_code_name(keys[row]));
    } else {
      line(KEY_BINDINGS[row].settings_key, keyTexts[row].value_or(std::string{}));
    }
  }
  for (const auto& sw : kSwitches) line(sw.key, this->*sw.field ? "1" : "0");
  for (const auto& num : kNumbers) line(num.key, shortest_decimal(this->*num.field));
  line("maxFps", std::to_string(maxFps));
  line("petShotLook",
       kPetShotLookNames[static_cast<std::size_t>(petShotLook) % std::size(kPetShotLookNames)]);
  if (cameraAngle) line("cameraAngle", shortest_decimal(*cameraAngle));
  if (!preferredServer.empty()) line("preferredServer", preferredServer);
  if (!seenVersion.empty()) line("seenVersion", seenVersion);
  for (const auto& kept : keptLines) out.append(kept).append("\n");
  return out;
}

void Settings::assign_key(BindingAction action, std::uint8_t slot, KeyIndex key) {
  if (key != KEY_NONE) std::replace(keys.begin(), keys.end(), key, KEY_NONE);
  const auto row = binding_row_for_action(action, slot);
  if (!row) return;
  keys[*row] = key;
  keyTexts[*row].reset();
}

void save_settings(const Settings& settings) { write_store_file("settings", settings.to_text()); }

Settings load_settings() {
  const auto text = read_store_file("settings");
  return text ? Settings::from_text(*text) : Settings{};
}

}  // namespace qlm::app
