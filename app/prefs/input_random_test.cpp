// Fixed-seed random inputs for the property checks that the fuzz targets also run.
#include "keys/bindings.hpp"
#include "prefs/input_checks.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>
#include <vector>

using namespace qlm::app;

namespace {

// A settings text of random lines built from the file's own keys and values and some noise.
std::string random_settings_text(std::mt19937& rng) {
  // Built once and kept: fixed names, an empty and an unknown one, one with spaces around it, and
  // the settings key of each row in KEY_BINDINGS.
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> k = {"version",     "sfxVolume", "musicVolume", "worldZoom",   "playerOpacity",
                                  "petOpacity",  "maxFps",    "petShotLook", "cameraAngle", "preferredServer",
                                  "seenVersion", "particles", "unlockFps",   "playMusic",   "",
                                  "unknown",     " moveUp "};
    for (const auto& row : KEY_BINDINGS) k.emplace_back(row.settings_key);
    return k;
  }();
  // Values are drawn without regard to the key, so a number setting may get the name of a key and
  // a key binding may get a number.
  static const std::vector<std::string> values = {"",
                                                  "1",
                                                  "0",
                                                  "KeyW",
                                                  "keyw",
                                                  "F11",
                                                  "Digit3",
                                                  "NumpadEnter",
                                                  "0.35",
                                                  "-3",
                                                  "1.7",
                                                  "nan",
                                                  "inf",
                                                  "-inf",
                                                  "1e999",
                                                  "1e-40",
                                                  "+5",
                                                  "4294967296",
                                                  "HIDDEN",
                                                  "normal",
                                                  "\xE3\x80\x80"
                                                  "x\xC2\xA0",
                                                  "a=b",
                                                  " spaced out ",
                                                  "\xFF",
                                                  "\r",
                                                  "5.497787143782138"};
  auto pick = [&](const std::vector<std::string>& from) { return from[rng() % from.size()]; };
  std::string text;
  // 0 to 11 full lines, so a text may also be empty.
  const int lines = static_cast<int>(rng() % 12);
  for (int i = 0; i < lines; ++i) {
    // On average one line in six is a bare key, one holds a random float and the other four pair a
    // key with a listed value.
    switch (rng() % 6) {
      case 0:
        text += pick(keys);
        break;   // no "="
      case 1: {  // a random float's bits
        float f;
        // Any bit pattern can come up, infinities and NaN included. std::to_string writes six
        // decimals, so a very small number becomes 0.000000.
        const std::uint32_t bits = static_cast<std::uint32_t>(rng());
        std::memcpy(&f, &bits, sizeof f);
        text += pick(keys) + "=" + std::to_string(f);
        break;
      }
      default:
        text += pick(keys) + "=" + pick(values);
        break;
    }
    // The second draw is made only when the first misses: about 1/4 of the lines end in \r\n, 3/4
    // × 1/8 = 3/32 in \r\r\n and the other 21/32 in \n.
    text += rng() % 4 == 0 ? "\r\n" : rng() % 8 == 0 ? "\r\r\n" : "\n";
  }
  if (rng() % 3 == 0) text += pick(keys) + "=" + pick(values);  // a last line without its line feed
  return text;
}

}  // namespace

TEST(MenuRandom, SettingsTextsReadWriteAndReadBackTheSame) {
  // The fixed seed lets a failing run be repeated. The generator carries on from text to text, so
  // a later case depends on the draws of those before it.
  std::mt19937 rng(20261215);
  for (int i = 0; i < 3000; ++i) {
    const std::string text = random_settings_text(rng);
    const auto broken = check_settings_round_trip(text);
    ASSERT_FALSE(broken) << *broken << "\ninput:\n" << text;
  }
}

TEST(MenuRandom, TextEditKeySequencesKeepTheirInvariants) {
  std::mt19937 rng(1105);
  for (int i = 0; i < 2000; ++i) {
    // One byte for the limit and three for each of 0 to 119 steps, so no bytes are left over; the
    // longest input is 358 bytes.
    std::vector<std::uint8_t> data(1 + 3 * (rng() % 120));
    for (auto& byte : data) byte = static_cast<std::uint8_t>(rng());
    const auto broken = check_text_edit_keys(data);
    ASSERT_FALSE(broken) << *broken << " (case " << i << ")";
  }
}
